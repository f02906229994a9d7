#pragma once

#include "platform/TickTimer.h"
#include "services/audio/alsa/AlsaStream.h"
#include "services/audio/alsa/DevicePace.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

namespace services
{
/**
    A device of the program's ALSA type (AlsaDeviceType.h): JUCE's device lists its channels and rates, and the
    program's own stream (AlsaStream.h) plays it, whose thread waits on nothing a stop cannot cut short.

    - The capture opens with every channel of the interface and the callback is handed the chosen ones only. JUCE's
      opens as many channels as the highest one chosen, so the first input alone opens a mono capture, which a
      sound server fills with the sum of the interface's inputs: the unchosen one would be heard.
    - A sound server's route (PipeWire's or PulseAudio's ALSA plug-in, which takes any count up to 32 or 64) counts
      as the stereo interface the server maps it onto: two inputs and two outputs.
    - On a sound server's route the device runs the graph's cycle and rate: when the graph's cycle differs from the
      one it opened with (a quantum forced or changed under it), or the server converts its rate from the graph's
      (a rate asked for that the graph does not run), the stream is opened again at the graph's, and the callback
      prepared again for it, as a JACK client follows its server's buffer size.
    - A device whose stream fails (a sound server gone from under the route), whose thread spins or whose callbacks
      stop is closed at once and reads as closed from then on, so that it is looked for again like a card
      unplugged.

    Message thread, except where a member says otherwise.
*/
class AlsaDevice final : public juce::AudioIODevice,
                         private juce::AudioIODeviceCallback,
                         private platform::TickTimer
{
public:
    /** Takes JUCE's device `device` of the type `typeName`, which reads from the ALSA PCM `inputId` and plays
        into `outputId` (either may be empty). */
    AlsaDevice (std::unique_ptr<juce::AudioIODevice> device, const juce::String& typeName, juce::String inputId,
                juce::String outputId);
    ~AlsaDevice() override;

    /** JUCE's device that lists the channels and rates, as its type knows it; never opened. */
    juce::AudioIODevice& wrapped() const { return *device; }

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override { return device->getAvailableSampleRates(); }
    juce::Array<int> getAvailableBufferSizes() override { return device->getAvailableBufferSizes(); }
    int getDefaultBufferSize() override { return defaultBufferSize; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                       int bufferSize) override;
    void close() override;
    bool isOpen() override { return ! gaveUp && stream != nullptr && ! stream->hasFailed(); }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return isOpen() && client.load() != nullptr; }
    juce::String getLastError() override;

    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return stream != nullptr ? stream->sampleRate() : sampleRate; }
    int getCurrentBitDepth() override { return stream != nullptr ? stream->bitDepth() : 16; }
    juce::BigInteger getActiveOutputChannels() const override { return stream != nullptr ? stream->activeOutputs() : juce::BigInteger(); }
    juce::BigInteger getActiveInputChannels() const override { return chosenInputs; }
    int getOutputLatencyInSamples() override { return stream != nullptr ? stream->outputLatency() : 0; }
    int getInputLatencyInSamples() override { return stream != nullptr ? stream->inputLatency() : 0; }
    int getXRunCount() const noexcept override { return stream != nullptr ? stream->xruns() : 0; }

    /** How many channels a device listing `listed` has: a sound server's route listed with more than any card
        offers counts as stereo. */
    static int interfaceChannels (int listed);

private:
    /** The device's thread. */
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    // The stream calls the cycle only: the starts and stops are this device's own.
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
    /** Watches the stream and the pace while playing. */
    void timerCallback() override;
    void giveUp (const juce::String& reason);
    /** Opens the stream again at the graph's cycle and rate once two looks in a row saw either differ from the
        device's. */
    void followGraph();

    static constexpr int defaultBufferSize = 512;

    std::unique_ptr<juce::AudioIODevice> device;
    const juce::String inputId, outputId;
    std::unique_ptr<AlsaStream> stream;     // while open
    double sampleRate = 0.0;                // as last opened
    int bufferSize = 0;
    juce::SpinLock clientLock;              // the stream's thread only tries it
    std::atomic<juce::AudioIODeviceCallback*> client { nullptr }; // changed under clientLock
    DevicePace pace;
    bool gaveUp = false;                    // closed for failing, spinning or stalling; reads as closed until opened again
    juce::String gaveUpReason;
    int graphLooks = 0;                     // looks in a row that saw the graph's cycle or rate differ from the device's
    juce::BigInteger openedInputs, openedOutputs; // as the caller last opened them
    juce::BigInteger chosenInputs;          // what the caller opened, within the interface's inputs
    std::vector<int> chosenIndex;           // each chosen input, among those the capture opened
    std::vector<const float*> chosenData;   // sized at open: the device's thread only fills it

    JUCE_DECLARE_NON_COPYABLE (AlsaDevice)
};
} // namespace services
