#include "rig/services/AlsaDeviceType.h"

#include "rig/services/AlsaDevice.h"

namespace services
{
AlsaDeviceType::AlsaDeviceType (std::unique_ptr<juce::AudioIODeviceType> jucesType)
    : juce::AudioIODeviceType (typeName), juces (std::move (jucesType))
{
}

int AlsaDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* own = dynamic_cast<AlsaDevice*> (device))
        device = &own->wrapped();
    return juces->getIndexOfDevice (device, asInput);
}

juce::AudioIODevice* AlsaDeviceType::createDevice (const juce::String& outputDeviceName,
                                                   const juce::String& inputDeviceName)
{
    std::unique_ptr<juce::AudioIODevice> device (juces->createDevice (outputDeviceName, inputDeviceName));
    if (device == nullptr)
        return nullptr;
    // One interface for both sides that answers for only one was made while its sound server was coming up (its
    // capture or playback not yet there): made so, it would play for good without the guitar. It is not made, and
    // is looked for again.
    if (inputDeviceName == outputDeviceName
        && (device->getInputChannelNames().isEmpty() || device->getOutputChannelNames().isEmpty()))
        return nullptr;
    return new AlsaDevice (std::move (device), typeName);
}

void AlsaDeviceType::replaceJucesType (juce::AudioDeviceManager& manager)
{
    jassert (manager.getCurrentAudioDevice() == nullptr);
    std::unique_ptr<juce::AudioIODeviceType> juces (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
    if (juces == nullptr)
        return;
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == typeName && dynamic_cast<AlsaDeviceType*> (type) == nullptr)
        {
            manager.removeAudioDeviceType (type);
            break;
        }
    auto own = std::make_unique<AlsaDeviceType> (std::move (juces));
    own->scanForDevices();
    manager.addAudioDeviceType (std::move (own));
}
} // namespace services
