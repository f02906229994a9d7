#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

namespace services
{
/**
    The interface the player confirmed last, as the settings file keeps it (the seven "audio.*" settings): its
    signature (DeviceSignature.h), its output and input device names, its rate, buffer size and channels. The session
    confirms it, compares the current device with it and opens it again when it is back. Message thread, except where
    a member says otherwise.
*/
class ConfirmedInterface
{
public:
    /** The one `settings` holds; none when it holds none. */
    explicit ConfirmedInterface (juce::PropertiesFile& settings);

    /** Its signature; empty until the first confirmation. Any thread. */
    juce::String signature() const;
    /** Its device name; empty when none. */
    juce::String name() const;
    /** The name of the device type it was confirmed on; empty when none. */
    juce::String typeName() const;
    /** Its output and input device names as the setup named them (the input possibly empty). */
    juce::String outputName() const;
    juce::String inputName() const;
    /** The buffer size the player confirmed; 0 when none. */
    int bufferSize() const;

    /** Makes the open `device` of `signature`, under `setup`, the confirmed one and writes the seven settings. */
    void confirm (juce::AudioIODevice& device, const juce::String& signature, const juce::AudioDeviceManager::AudioDeviceSetup& setup);
    /** `setup` with its device names, rate, buffer size and channels, exactly the input and output pair confirmed. */
    juce::AudioDeviceManager::AudioDeviceSetup applyTo (juce::AudioDeviceManager::AudioDeviceSetup setup) const;

private:
    juce::PropertiesFile& settings;
    juce::CriticalSection signatureLock; // the device's thread reads the signature
    juce::String confirmedSignature;     // "audio.confirmed"

    JUCE_DECLARE_NON_COPYABLE (ConfirmedInterface)
};
} // namespace services
