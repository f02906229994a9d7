#pragma once

#include "rig/services/DevicePace.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

namespace services
{
/**
    A device of JUCE's ALSA type as the program uses it (AlsaDeviceType.h):

    - The capture opens with every channel of the interface and the callback is handed the chosen ones only. JUCE's
      opens as many channels as the highest one chosen, so the first input alone opens a mono capture, which a
      sound server fills with the sum of the interface's inputs: the unchosen one would be heard.
    - A sound server's route (PipeWire's or PulseAudio's ALSA plug-in, which takes any count up to 32 or 64) counts
      as the stereo interface the server maps it onto: two inputs and two outputs.
    - A device whose thread spins (a sound server gone from under the route: JUCE's thread retries without waiting,
      and each try grows the plug-in's memory) or whose callbacks stop is closed at once and reads as closed from
      then on, so that it is looked for again like a card unplugged.

    Message thread, except where a member says otherwise.
*/
class AlsaDevice final : public juce::AudioIODevice,
                         private juce::AudioIODeviceCallback,
                         private juce::Timer
{
public:
    /** Takes JUCE's device `device` of the type `typeName`. */
    AlsaDevice (std::unique_ptr<juce::AudioIODevice> device, const juce::String& typeName);
    ~AlsaDevice() override;

    /** JUCE's device underneath, as its type knows it. */
    juce::AudioIODevice& wrapped() const { return *device; }

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override { return device->getAvailableSampleRates(); }
    juce::Array<int> getAvailableBufferSizes() override { return device->getAvailableBufferSizes(); }
    int getDefaultBufferSize() override { return device->getDefaultBufferSize(); }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                       int bufferSize) override;
    void close() override;
    bool isOpen() override { return ! gaveUp && device->isOpen(); }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return ! gaveUp && device->isPlaying(); }
    juce::String getLastError() override;

    int getCurrentBufferSizeSamples() override { return device->getCurrentBufferSizeSamples(); }
    double getCurrentSampleRate() override { return device->getCurrentSampleRate(); }
    int getCurrentBitDepth() override { return device->getCurrentBitDepth(); }
    juce::BigInteger getActiveOutputChannels() const override { return device->getActiveOutputChannels(); }
    juce::BigInteger getActiveInputChannels() const override { return chosenInputs; }
    int getOutputLatencyInSamples() override { return device->getOutputLatencyInSamples(); }
    int getInputLatencyInSamples() override { return device->getInputLatencyInSamples(); }
    int getXRunCount() const noexcept override { return device->getXRunCount(); }

    /** How many channels a device listing `listed` has: a sound server's route listed with more than any card
        offers counts as stereo. */
    static int interfaceChannels (int listed);

private:
    /** The device's thread. */
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String& message) override;
    /** Watches the pace while playing. */
    void timerCallback() override;

    std::unique_ptr<juce::AudioIODevice> device;
    std::atomic<juce::AudioIODeviceCallback*> client { nullptr };
    DevicePace pace;
    bool gaveUp = false;                    // closed for spinning or stalling; reads as closed until opened again
    juce::String gaveUpReason;
    juce::BigInteger chosenInputs;          // what the caller opened, within the interface's inputs
    std::vector<int> chosenIndex;           // the position of each chosen input among those the capture opened
    std::vector<const float*> chosenData;   // sized at open: the device's thread only fills it

    JUCE_DECLARE_NON_COPYABLE (AlsaDevice)
};
} // namespace services
