/*
 * Finds a device type by its exact name and names a type's default interface.
 */
#include "services/audio/DeviceTypes.h"

namespace services
{
juce::AudioIODeviceType* deviceTypeNamed (juce::AudioDeviceManager& manager, const juce::String& name)
{
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == name)
            return type;
    return nullptr;
}

juce::String defaultInterface (const juce::AudioIODeviceType& type, bool forInput)
{
    const auto names = type.getDeviceNames (forInput);
    const int index = type.getDefaultDeviceIndex (forInput);
    // A default index out of range, such as -1, falls back to the first name; an empty list gives
    // an empty string.
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : names[0];
}
} // namespace services
