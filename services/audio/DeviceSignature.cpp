#include "services/audio/DeviceSignature.h"

#include "services/audio/ServedDevice.h"

namespace services
{
bool isDeviceGone (juce::AudioIODevice* device)
{
    return device == nullptr || ! device->isOpen() || ServedDevice::of (device).isInterfaceGone();
}

juce::String signatureOf (juce::AudioIODevice* device)
{
    // A gone device is no device: the manager may still hold it under its old name, but it plays nothing.
    if (isDeviceGone (device))
        return {};
    return device->getTypeName() + "|" + device->getName() + "|" + device->getInputChannelNames().joinIntoString (",")
         + "|" + device->getOutputChannelNames().joinIntoString (",");
}

juce::String typeOfSignature (const juce::String& signature)
{
    return signature.upToFirstOccurrenceOf ("|", false, false);
}

juce::String nameOfSignature (const juce::String& signature)
{
    return signature.fromFirstOccurrenceOf ("|", false, false).upToFirstOccurrenceOf ("|", false, false);
}
} // namespace services
