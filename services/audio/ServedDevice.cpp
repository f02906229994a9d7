/*
 * Finds a device's served answers by a run-time cast.
 */
#include "services/audio/ServedDevice.h"

namespace services
{
const ServedDevice& ServedDevice::of (juce::AudioIODevice* device)
{
    // Shared default answers, used for a null device too.
    static const ServedDevice unserved;
    auto* served = dynamic_cast<const ServedDevice*> (device);
    return served != nullptr ? *served : unserved;
}
} // namespace services
