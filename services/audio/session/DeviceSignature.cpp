#include "services/audio/session/DeviceSignature.h"

#include "services/audio/ServedDevice.h"

namespace services
{
bool isDeviceGone (juce::AudioIODevice* device)
{
    return device == nullptr || ! device->isOpen() || ServedDevice::of (device).isInterfaceGone();
}

DeviceSignature DeviceSignature::of (juce::AudioIODevice* device)
{
    // A gone device is no device: the manager may still hold it under its old name, but it plays nothing.
    if (isDeviceGone (device))
        return { {}, true };
    return { device->getTypeName() + "|" + device->getName() + "|" + device->getInputChannelNames().joinIntoString (",")
                 + "|" + device->getOutputChannelNames().joinIntoString (","),
             false };
}

DeviceSignature DeviceSignature::saved (const juce::String& text)
{
    return { text, false };
}

juce::String DeviceSignature::typeName() const
{
    return signatureText.upToFirstOccurrenceOf ("|", false, false);
}

juce::String DeviceSignature::deviceName() const
{
    return signatureText.fromFirstOccurrenceOf ("|", false, false).upToFirstOccurrenceOf ("|", false, false);
}
} // namespace services
