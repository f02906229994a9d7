#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace services
{
/**
    JUCE's ALSA device type with the program's devices (AlsaDevice.h) in the place of JUCE's: named "ALSA" as JUCE's
    is, listing what JUCE's lists, so that saved setups and confirmed interfaces keep their names. JUCE keeps the
    ALSA name behind each listed one to itself: the type lists the PCMs again as JUCE does to find it.

    PipeWire's PCMs (its plug-in's: "pipewire", and "default" on a PipeWire desktop) are listed and made only while
    PipeWire answers on its socket: opened without it they only fail, each time after the plug-in has started and
    torn down a client of its own, and that teardown has been seen to hang for good in the caller, the message
    thread. Message thread.
*/
class AlsaDeviceType final : public juce::AudioIODeviceType
{
public:
    /** The type's name, as JUCE's ALSA type is named. */
    static constexpr const char* typeName = "ALSA";

    explicit AlsaDeviceType (std::unique_ptr<juce::AudioIODeviceType> jucesType);

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override { return wantInputNames ? inputsShown : outputsShown; }
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return juces->hasSeparateInputsAndOutputs(); }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    /** Puts the program's ALSA type in the place of JUCE's in `manager`, whose device must not be open; nothing
        where JUCE has no ALSA type. */
    static void replaceJucesType (juce::AudioDeviceManager& manager);

    /** The ALSA PCM names behind JUCE's listed names, in its order: JUCE's list of the PCMs' hints with their
        descriptions as names, "default" and "pulse" under JUCE's own names first, duplicates numbered; and which
        of them are PipeWire's. */
    struct PcmNames
    {
        juce::StringArray inputNames, inputIds, outputNames, outputIds, pipeWireIds;
    };
    static PcmNames listPcms();

private:
    /** The PCM behind the listed name `name`. */
    juce::String idOf (const juce::String& name, bool input) const;
    /** Whether the PCM behind `name` is PipeWire's while PipeWire does not answer. */
    bool withoutItsServer (const juce::String& name, bool input, bool pipeWireAnswers) const;
    /** JUCE's name `name` where it is shown, else -1. */
    int shownIndexOf (const juce::String& name, bool input) const;

    std::unique_ptr<juce::AudioIODeviceType> juces;
    PcmNames pcms;
    bool listed = false;
    // JUCE's names less PipeWire's PCMs while PipeWire did not answer at the last scan.
    juce::StringArray inputsShown, outputsShown;

    JUCE_DECLARE_NON_COPYABLE (AlsaDeviceType)
};
} // namespace services
