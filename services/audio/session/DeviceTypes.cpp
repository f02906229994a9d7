#include "services/audio/session/DeviceTypes.h"

#include "services/audio/session/DeviceSignature.h"

#include <algorithm>
#include <cmath>

namespace services
{
juce::AudioIODeviceType* deviceTypeNamed (juce::AudioDeviceManager& manager, const juce::String& name)
{
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == name)
            return type;
    return nullptr;
}

juce::BigInteger channelRange (int first, int count)
{
    juce::BigInteger bits;
    bits.setRange (first, count, true);
    return bits;
}

juce::AudioIODeviceType* currentDeviceType (juce::AudioDeviceManager& manager)
{
    const auto& types = manager.getAvailableDeviceTypes();
    if (types.isEmpty())
        return nullptr;
    const auto currentName = manager.getCurrentAudioDeviceType();
    for (auto* type : types)
        if (type->getTypeName() == currentName)
            return type;
    return types.getFirst();
}

juce::String defaultInterface (const juce::AudioIODeviceType& type, bool forInput)
{
    const auto names = type.getDeviceNames (forInput);
    const int index = type.getDefaultDeviceIndex (forInput);
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : names[0];
}

void letDeadDeviceGoAndScan (juce::AudioDeviceManager& manager, juce::AudioIODeviceType& type)
{
    // A device of the scanned type that is gone under the manager (its server stopped, its card or its ports went
    // away) is let go: the manager would reopen it in place, and a JACK device keeps the client of the gone server it
    // was lent, so it could never reach a new one. A new device is made from a setup instead.
    if (&type == currentDeviceType (manager))
        if (auto* device = manager.getCurrentAudioDevice(); device != nullptr && isDeviceGone (device))
            manager.closeAudioDevice();
    // The type's list is what it saw at its last scan: a server that stopped and started again, or a card
    // plugged back in, is listed only after a new one.
    type.scanForDevices();
}
juce::AudioDeviceManager::AudioDeviceSetup setupOffering (juce::AudioDeviceManager& manager, double rate, int bufferSize)
{
    auto setup = manager.getAudioDeviceSetup();
    if (auto* device = manager.getCurrentAudioDevice())
    {
        const auto rates = device->getAvailableSampleRates();
        if (std::any_of (rates.begin(), rates.end(), [rate] (double r) { return std::abs (r - rate) < 1.0; }))
            setup.sampleRate = rate;
        if (device->getAvailableBufferSizes().contains (bufferSize))
            setup.bufferSize = bufferSize;
    }
    return setup;
}
} // namespace services
