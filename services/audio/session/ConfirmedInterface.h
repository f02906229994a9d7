#pragma once

#include "services/audio/session/DeviceSignature.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace services
{
/**
    The interface the player confirmed last, as the settings file keeps it (the seven "audio.*" settings): its
    signature, its output and input device names, its rate, buffer size and channels. The session
    confirms it, compares the current device with it and opens it again when it is back. Message thread, except where
    a member says otherwise.
*/
class ConfirmedInterface
{
public:
    /** The one `settings` holds; none when it holds none. */
    explicit ConfirmedInterface (juce::PropertiesFile& settings);

    /** Its signature; none until the first confirmation. Any thread. */
    std::optional<DeviceSignature> signature() const;
    /** Its device name; empty when none. */
    juce::String name() const;
    /** The name of the device type it was confirmed on; empty when none. */
    juce::String typeName() const;
    /** Its output and input device names as the setup named them (the input possibly empty). */
    juce::String outputName() const;
    juce::String inputName() const;
    /** The buffer size the player confirmed; 0 when none. */
    int bufferSize() const;

    /** Makes the open `device` of `signature` (not a gone one), under `setup`, the confirmed one and writes the seven
        settings. */
    void confirm (juce::AudioIODevice& device, const DeviceSignature& signature, const juce::AudioDeviceManager::AudioDeviceSetup& setup);
    /** `setup` with its device names, rate, buffer size and channels, exactly the input and output pair confirmed. */
    juce::AudioDeviceManager::AudioDeviceSetup applyTo (juce::AudioDeviceManager::AudioDeviceSetup setup) const;

private:
    juce::PropertiesFile& settings;
    juce::CriticalSection signatureLock; // the device's thread reads the signature
    std::optional<DeviceSignature> confirmedSignature; // "audio.confirmed", whose text is saved as it was read

    JUCE_DECLARE_NON_COPYABLE (ConfirmedInterface)
};
} // namespace services
