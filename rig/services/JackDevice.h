#pragma once

#include "rig/services/JackClient.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <vector>

namespace services
{
/**
    One JACK client as a device of `JackDeviceType` (JackDeviceType.h, which says how it differs from JUCE's): its
    ports read the input device's outputs and feed the output device's inputs. Message thread, except where a
    member says otherwise.
*/
class JackDevice final : public juce::AudioIODevice
{
public:
    /** The device type's name, as JUCE's JACK type is named. */
    static constexpr const char* typeName = "JACK";

    /** Takes the program's client `clientName` (JackClient.h); without a server, or while the library still shuts
        a dead server's client down, the device stays clientless and its opening fails. */
    JackDevice (const juce::String& clientName, const juce::String& inputDevice, const juce::String& outputDevice);
    /** Gives the client back while its server runs, inactive and without the device's ports. */
    ~JackDevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { bufferSize.load() }; }
    int getDefaultBufferSize() override { return bufferSize.load(); }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double,
                       int) override;
    /** Stops the callback; the client stays active with its connections until the device is let go. */
    void close() override;
    bool isOpen() override { return deviceOpen && ! serverGone(); }

    void start (juce::AudioIODeviceCallback* newCallback) override;
    void stop() override { start (nullptr); }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }
    int getCurrentBufferSizeSamples() override { return bufferSize.load(); }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getXRunCount() const noexcept override { return xruns.load(); }
    int getOutputLatencyInSamples() override { return largestLatency (outputPorts, JackPlaybackLatency); }
    int getInputLatencyInSamples() override { return largestLatency (inputPorts, JackCaptureLatency); }

    const juce::String inputName, outputName;

private:
    int largestLatency (const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode) const;
    template <typename PortEnds>
    void connectDefaults (juce::BigInteger& connected, const juce::BigInteger& active, PortEnds ends);
    /** The client's thread. */
    void process (jack_nframes_t frames) noexcept;
    static int processCallback (jack_nframes_t frames, void* device);
    static int xrunCallback (void* device);
    static int bufferSizeCallback (jack_nframes_t frames, void* device);
    /** The library's client; nullptr without one, or once closed. */
    jack_client_t* jack() const { return client != nullptr ? client->handle() : nullptr; }
    /** Any thread. */
    bool serverGone() const { return client != nullptr && client->serverGone(); }

    std::unique_ptr<JackClient> client;
    juce::StringArray sources, destinations; // full names of the input device's outputs, the output device's inputs
    std::vector<jack_port_t*> inputPorts, outputPorts;
    std::vector<float*> inputBuffers, outputBuffers; // sized once: the client's thread only fills them
    juce::BigInteger activeInputs, activeOutputs; // written under callbackLock, read by the client's thread under it
    juce::BigInteger connectedInputs, connectedOutputs; // the channels whose default connection the program made
    double sampleRate = 0.0;
    std::atomic<int> bufferSize { 0 };
    std::atomic<int> xruns { 0 };
    bool activated = false, deviceOpen = false;
    juce::String lastError;
    juce::SpinLock callbackLock; // the client's thread only tries it
    juce::AudioIODeviceCallback* callback = nullptr;

    friend struct JackDeviceProbe;
};
} // namespace services
