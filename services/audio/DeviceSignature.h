#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace services
{
/** Whether `device` plays nothing the session can keep: there is none, it is no longer open (its server shut down,
    its card went away under it), or it says its interface is gone (ServedDevice::isInterfaceGone: its ports left a
    server that still runs). Any thread. */
bool isDeviceGone (juce::AudioIODevice* device);
/** The device's signature: type, name, input channel names, output channel names, joined with "|"; empty for a
    device that is gone. It is what the session confirms, saves and compares. Message thread. */
juce::String signatureOf (juce::AudioIODevice* device);
/** A signature's device type and device name; empty for an empty signature. */
juce::String typeOfSignature (const juce::String& signature);
juce::String nameOfSignature (const juce::String& signature);
} // namespace services
