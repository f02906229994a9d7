#pragma once

#include "platform/TickTimer.h"
#include "services/audio/jack/JackClient.h"
#include "services/audio/ServedDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <jack/jack.h>

#include <atomic>
#include <vector>

namespace services
{
/**
    An interface of `JackDeviceType` (JackDeviceType.h, which says how it differs from JUCE's) on the program's
    one JACK client: the client's ports read the interface's captures and feed its playbacks. Made, it only
    reports the interface's channels and the server's figures (JUCE makes such devices to check rates beside the
    open one); opened, it borrows the client (JackClientKeeper.h) until it is let go. Message thread, except where a
    member says otherwise.
*/
class JackDevice final : public juce::AudioIODevice,
                         public ServedDevice,
                         private JackClient::Audio,
                         private platform::TickTimer
{
public:
    /** The device type's name, as JUCE's JACK type is named. */
    static constexpr const char* typeName = "JACK";

    /** The interfaces `inputDevice` (whose captures it reads) and `outputDevice` (whose playbacks it feeds), for
        the client `clientName`; without a server it lists nothing and its opening fails. */
    JackDevice (const juce::String& clientName, const juce::String& inputDevice, const juce::String& outputDevice);
    /** Gives the client back, with its ports and connections. */
    ~JackDevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override { return { getCurrentSampleRate() }; }
    /** The sizes the buttons offer: the server is asked for one as the device opens. */
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }

    /** Asks the server for `bufferSize` frames when it is another size (getLastError says when it refused), then
        connects the chosen channels. */
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double,
                       int bufferSize) override;
    /** Stops the callback; the client stays active with its connections until the device is let go. */
    void close() override;
    /** Opened, and its server heard from (JackClient.h: a gone server's device is closed). An interface whose ports
        left a running server leaves it open, with the state of its own below. Any thread. */
    bool isOpen() override;
    /** Open, and a port of its interface is no longer listed by the server (an interface unplugged, or its client
        gone): it plays to nothing until it is let go. Learnt as the server tells of a port coming or going, and
        told to the callback as an error (`audioDeviceError`), which the session takes for the interface lost. Any
        thread. */
    bool isInterfaceGone() const override { return interfaceGone.load(); }

    void start (juce::AudioIODeviceCallback* newCallback) override;
    void stop() override { start (nullptr); }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }
    /** The server's, as its callbacks last told. */
    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getXRunCount() const noexcept override;
    /** Of those, the holes the graph made while the program kept time. */
    int graphHoleCount() const noexcept override { return client != nullptr ? client->graphHoles() : 0; }
    /** The ports' latency on each side, the output's with the cycle's buffer, which the ports leave out. */
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;

    /** The interfaces it was made for, as the device type lists them. */
    const juce::String& getInputInterface() const { return inputName; }
    const juce::String& getOutputInterface() const { return outputName; }

private:
    int largestLatency (jack_latency_callback_mode_t mode) const;
    /** The client's thread. */
    void process (jack_nframes_t frames) noexcept override;
    /** While open: makes the program's connections that a port refused at the opening, and, while playing, starts
        the callback again at the rate and buffer size the server changed to. */
    void timerCallback() override;
    /** A port of the server came or went: notes the interface's ports gone and tells the callback. */
    void followInterfacePorts();
    /** Makes the program's connections for the active channels; true when all are made. */
    bool connectActiveChannels();
    bool interfacePortsListed() const;
    /** Takes the interface's full port names from the lent client as it lists them now; false when its ports differ
        from those the device was made with (gone, or others). */
    bool takePortNamesFromClient();
    void followServerFigures();
    jack_client_t* jack() const { return client != nullptr ? client->handle() : nullptr; }

    const juce::String inputName, outputName;
    const juce::String clientName;
    JackClient* client = nullptr; // lent by JackClientKeeper from the opening until the device goes; read by its thread
    juce::StringArray sources, destinations; // full names of the input interface's captures, the output's playbacks
    double listedRate = 0.0; // the server's figures when the device was made, for a device never opened
    int listedBuffer = 0;
    std::vector<float*> inputBuffers, outputBuffers; // sized at opening: the client's thread only fills them
    // What the callback renders, copied to the output ports once it has returned: a server that reads a port while
    // its client is late (jackd's asynchronous mode) takes the last whole cycle from it, never the input the callback
    // copies to its outputs before it works on them in place, nor a cycle half done. Sized as the callback starts.
    juce::AudioBuffer<float> rendered;
    juce::BigInteger activeInputs, activeOutputs; // written under callbackLock, read by the client's thread under it
    bool deviceOpen = false;
    std::atomic<bool> interfaceGone { false };  // a port of the interface is no longer listed by the server
    juce::uint32 connectUntilMs = 0;            // millisecond counter until which refused connections are retried; 0: none
    juce::String lastError;
    juce::SpinLock callbackLock; // the client's thread only tries it
    juce::AudioIODeviceCallback* callback = nullptr;
    // The rate and size the callback was started at: written under callbackLock by the thread that starts it,
    // which alone reads them outside it; the client's thread reads them under it.
    double startedRate = 0.0;
    int startedBuffer = 0;

    friend struct JackDeviceProbe; // the tests reach the client the device holds, to stand in for the library's threads
};
} // namespace services
