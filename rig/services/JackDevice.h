#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <jack/jack.h>

#include <atomic>
#include <sys/types.h>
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

    /** Opens the client `clientName`, closing every dead server's client first; without a server, or while the
        library still shuts a dead server's client down, the device stays clientless and its opening fails. */
    JackDevice (const juce::String& clientName, const juce::String& inputDevice, const juce::String& outputDevice);
    ~JackDevice() override;

    /** Closes the clients of every device whose server has gone, each once the library has finished shutting it
        down; true when no dead server's client is left open. Called before any new client is opened, which must
        wait while this is false: the library, once it knows its server gone, deletes every client still
        allocated when the next one opens (and calls each one's shutdown callback once more), after which closing
        one crashes the process. */
    static bool releaseDeadClients();

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { bufferSize.load() }; }
    int getDefaultBufferSize() override { return bufferSize.load(); }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double,
                       int) override;
    /** Stops the callback; the client stays active with its connections until the device is let go. */
    void close() override;
    bool isOpen() override { return deviceOpen && ! serverGone.load(); }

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

    /** Closes the client if its server has gone and the library has finished shutting it down (see
        releaseDeadClients); false while the library still does. */
    bool releaseClientIfServerGone();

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
    /** The library's thread, as the server goes. */
    static void shutdownCallback (jack_status_t, const char*, void* device);
    /** Whether the library still shuts the dead server's client down: the thread that told of the shutdown
        runs on. */
    bool libraryShutdownRunning() const;
    void releaseClient();

    jack_client_t* client = nullptr;
    juce::StringArray sources, destinations; // full names of the input device's outputs, the output device's inputs
    std::vector<jack_port_t*> inputPorts, outputPorts;
    std::vector<float*> inputBuffers, outputBuffers; // sized once: the client's thread only fills them
    juce::BigInteger activeInputs, activeOutputs; // written under callbackLock, read by the client's thread under it
    juce::BigInteger connectedInputs, connectedOutputs; // the channels whose default connection the program made
    double sampleRate = 0.0;
    std::atomic<int> bufferSize { 0 };
    std::atomic<int> xruns { 0 };
    std::atomic<bool> serverGone { false };
    std::atomic<pid_t> shutdownThread { 0 }; // the kernel's id of the library's thread that told of the shutdown
    bool activated = false, deviceOpen = false;
    juce::String lastError;
    juce::SpinLock callbackLock; // the client's thread only tries it
    juce::AudioIODeviceCallback* callback = nullptr;

    friend struct JackDeviceProbe; // the tests stand in for a library thread that is still shutting the client down
};
} // namespace services
