#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace services
{
/** Whether `device` plays nothing the session can keep: there is none, it is no longer open (its server shut down,
    its card went away under it), or it says its interface is gone (ServedDevice::isInterfaceGone: its ports left a
    server that still runs). Any thread. */
bool isDeviceGone (juce::AudioIODevice* device);

/**
    What the session knows an interface by, which it confirms, saves and compares: the device's type, name, input
    channel names and output channel names, or, for a device that is gone, that it is gone. Two gone devices are
    alike whatever they were: a gone device plays nothing, whichever it was. Message thread, where the session
    makes one; a copy may go to any thread.
*/
class DeviceSignature
{
public:
    /** The signature of `device`; a gone one for a device that is gone (isDeviceGone), or none. */
    static DeviceSignature of (juce::AudioIODevice* device);
    /** The signature of a device of the settings' `text` (text()); never gone. */
    static DeviceSignature saved (const juce::String& text);

    /** The device is gone: the signature is no interface's. */
    bool isGone() const { return gone; }
    /** Its type, name, input channel names and output channel names, joined with "|", as the settings keep it;
        empty for a gone device. */
    const juce::String& text() const { return signatureText; }
    /** Its device type's name and its device's name; empty for a gone device. */
    juce::String typeName() const;
    juce::String deviceName() const;

    bool operator== (const DeviceSignature&) const = default;

private:
    DeviceSignature (juce::String textOfDevice, bool isGoneDevice) : signatureText (std::move (textOfDevice)), gone (isGoneDevice) {}

    juce::String signatureText;
    bool gone;
};
} // namespace services
