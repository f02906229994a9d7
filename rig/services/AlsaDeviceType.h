#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace services
{
/**
    JUCE's ALSA device type with the program's devices (AlsaDevice.h) in the place of JUCE's: named "ALSA" as JUCE's
    is, listing what JUCE's lists, so that saved setups and confirmed interfaces keep their names. Message thread.
*/
class AlsaDeviceType final : public juce::AudioIODeviceType
{
public:
    /** The type's name, as JUCE's ALSA type is named. */
    static constexpr const char* typeName = "ALSA";

    explicit AlsaDeviceType (std::unique_ptr<juce::AudioIODeviceType> jucesType);

    void scanForDevices() override { juces->scanForDevices(); }
    juce::StringArray getDeviceNames (bool wantInputNames) const override { return juces->getDeviceNames (wantInputNames); }
    int getDefaultDeviceIndex (bool forInput) const override { return juces->getDefaultDeviceIndex (forInput); }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return juces->hasSeparateInputsAndOutputs(); }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    /** Puts the program's ALSA type in the place of JUCE's in `manager`, whose device must not be open; nothing
        where JUCE has no ALSA type. */
    static void replaceJucesType (juce::AudioDeviceManager& manager);

private:
    std::unique_ptr<juce::AudioIODeviceType> juces;

    JUCE_DECLARE_NON_COPYABLE (AlsaDeviceType)
};
} // namespace services
