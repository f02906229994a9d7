/*
 * Rescans the JACK type for its default output's name, unless a saved setup exists.
 */
#include "rig/services/FirstStartDevice.h"

#include "rig/services/JackDevice.h"

namespace services
{
juce::String firstStartDevice (juce::AudioDeviceManager& manager, const juce::XmlElement* savedSetup)
{
    if (savedSetup != nullptr)
        return {};
    for (auto* type : manager.getAvailableDeviceTypes())
    {
        if (type->getTypeName() != JackDevice::typeName)
            continue;
        // The names read below are those the last scan stored.
        type->scanForDevices();
        const auto names = type->getDeviceNames (false);
        const int index = type->getDefaultDeviceIndex (false);
        // With no server the list is empty: index 0 is not below 0, and names[0], out of range,
        // gives an empty string.
        const auto name = juce::isPositiveAndBelow (index, names.size()) ? names[index] : names[0];
        // The manager matches the name as a wildcard pattern.
        return name.containsAnyOf ("*?") ? juce::String() : name;
    }
    return {};
}
} // namespace services
