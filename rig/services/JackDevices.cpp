#include "rig/services/JackDevices.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace rig
{
namespace
{
const juce::String jackTypeName = "JACK";

// The library prints every refused connection; while a server is away the program looks for it every few
// seconds, and the player learns of it from the setup screen.
void quiet (const char*) {}

struct PortListFree
{
    void operator() (const char** ports) const noexcept { jack_free (ports); }
};
using PortList = std::unique_ptr<const char*, PortListFree>;

/** Full names of the ports `client` sees, of the kind `flags` names, in the server's order. */
juce::StringArray portNames (jack_client_t* client, unsigned long flags)
{
    juce::StringArray names;
    if (PortList ports { jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags) })
        for (auto** port = ports.get(); *port != nullptr; ++port)
            names.add (juce::CharPointer_UTF8 (*port));
    return names;
}

juce::String clientOf (const juce::String& portName)
{
    return portName.upToFirstOccurrenceOf (":", false, false);
}

/** The ports of the client `owner` among `names`, by their full names. */
juce::StringArray portsOf (const juce::StringArray& names, const juce::String& owner)
{
    juce::StringArray owned;
    for (const auto& name : names)
        if (clientOf (name) == owner)
            owned.add (name);
    return owned;
}

juce::StringArray shortNames (const juce::StringArray& fullNames)
{
    juce::StringArray names;
    for (const auto& name : fullNames)
        names.add (name.fromFirstOccurrenceOf (":", false, false));
    return names;
}

class JackDevice;

/** Every device alive, so that a dead server's clients are closed before the library is asked for another
    client. Message thread. */
std::vector<JackDevice*>& liveDevices()
{
    static std::vector<JackDevice*> devices;
    return devices;
}

/** Closes the clients of every device whose server has gone. Called before any new client is opened: the
    library, once it knows its server gone, deletes every client still allocated when the next one opens (and
    calls each one's shutdown callback once more), after which closing one crashes the process. */
void releaseDeadClients();

class JackDevice final : public juce::AudioIODevice
{
public:
    JackDevice (const juce::String& clientName, const juce::String& inputDevice,
                const juce::String& outputDevice)
        : juce::AudioIODevice (outputDevice.isNotEmpty() ? outputDevice : inputDevice, jackTypeName),
          inputName (inputDevice), outputName (outputDevice)
    {
        releaseDeadClients();
        liveDevices().push_back (this);
        client = jack_client_open (clientName.toRawUTF8(), JackNoStartServer, nullptr);
        if (client == nullptr)
            return;

        // Our ports read the input device's outputs and feed the output device's inputs.
        sources = portsOf (portNames (client, JackPortIsOutput), inputName);
        destinations = portsOf (portNames (client, JackPortIsInput), outputName);
        for (int i = 0; i < sources.size(); ++i)
            inputPorts.push_back (jack_port_register (client, ("in_" + juce::String (i + 1)).toRawUTF8(),
                                                      JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        for (int i = 0; i < destinations.size(); ++i)
            outputPorts.push_back (jack_port_register (client, ("out_" + juce::String (i + 1)).toRawUTF8(),
                                                       JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
        inputBuffers.resize (inputPorts.size() + 1, nullptr);
        outputBuffers.resize (outputPorts.size() + 1, nullptr);
        sampleRate = (double) jack_get_sample_rate (client);
        bufferSize = (int) jack_get_buffer_size (client);

        // Once, before the client is first activated, as the library asks; they stay for the client's life.
        jack_set_process_callback (client, processCallback, this);
        jack_set_xrun_callback (client, xrunCallback, this);
        jack_set_buffer_size_callback (client, bufferSizeCallback, this);
        jack_on_info_shutdown (client, shutdownCallback, this);
    }

    ~JackDevice() override
    {
        close();
        releaseClient();
        auto& devices = liveDevices();
        devices.erase (std::remove (devices.begin(), devices.end(), this), devices.end());
    }

    juce::StringArray getOutputChannelNames() override { return shortNames (destinations); }
    juce::StringArray getInputChannelNames() override { return shortNames (sources); }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { bufferSize.load() }; }
    int getDefaultBufferSize() override { return bufferSize.load(); }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double,
                       int) override
    {
        close();
        if (client == nullptr || serverGone.load())
            return lastError = "No JACK server running";

        {
            // The client may be running: its thread reads the channels only under this lock.
            const juce::SpinLock::ScopedLockType lock (callbackLock);
            activeInputs = inputChannels;
            activeInputs.setRange ((int) inputPorts.size(), juce::jmax (0, activeInputs.getHighestBit() + 1), false);
            activeOutputs = outputChannels;
            activeOutputs.setRange ((int) outputPorts.size(), juce::jmax (0, activeOutputs.getHighestBit() + 1), false);
        }
        xruns.store (0);
        lastError.clear();

        // The client stays active from its first opening to its closing: deactivating it would drop every
        // connection of its ports, those the player made to a recorder or another program too.
        if (! activated)
        {
            if (jack_activate (client) != 0)
                return lastError = "The JACK server refused to start the client";
            activated = true;
        }
        connectDefaults (connectedInputs, activeInputs, [this] (int i) {
            return std::pair { sources[i], juce::String (jack_port_name (inputPorts[(size_t) i])) };
        });
        connectDefaults (connectedOutputs, activeOutputs, [this] (int i) {
            return std::pair { juce::String (jack_port_name (outputPorts[(size_t) i])), destinations[i] };
        });
        deviceOpen = true;
        return {};
    }

    /** Stops the callback; the client stays active with its connections until the device is let go. */
    void close() override
    {
        stop();
        deviceOpen = false;
    }

    bool isOpen() override { return deviceOpen && ! serverGone.load(); }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! deviceOpen || newCallback == callback)
            return;
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);
        auto* old = callback;
        {
            const juce::SpinLock::ScopedLockType lock (callbackLock);
            callback = newCallback;
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }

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

    /** Closes the client if its server has gone (see releaseDeadClients). */
    void releaseClientIfServerGone()
    {
        if (serverGone.load())
            releaseClient();
    }

    const juce::String inputName, outputName;

private:
    int largestLatency (const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode) const
    {
        if (client == nullptr || serverGone.load())
            return 0;
        jack_nframes_t largest = 0;
        for (auto* port : ports)
        {
            jack_latency_range_t range {};
            jack_port_get_latency_range (port, mode, &range);
            largest = std::max (largest, range.max);
        }
        return (int) largest;
    }

    // The program's own connections follow the active channels: a channel that became active is connected to
    // the device's port of its number, one no longer active is disconnected from it; a connection the player
    // made, or took away, on a channel that stays is left as it is. `connected` is what the last opening made
    // active. `ends` gives a channel's source and destination port.
    template <typename PortEnds>
    void connectDefaults (juce::BigInteger& connected, const juce::BigInteger& active, PortEnds ends)
    {
        for (int i = 0; i <= std::max (connected.getHighestBit(), active.getHighestBit()); ++i)
        {
            if (active[i] == connected[i])
                continue;
            const auto [source, destination] = ends (i);
            if (active[i])
                jack_connect (client, source.toRawUTF8(), destination.toRawUTF8());
            else
                jack_disconnect (client, source.toRawUTF8(), destination.toRawUTF8());
        }
        connected = active;
    }

    // The client's thread: the active ports' buffers go to the callback; every output plays silence while there
    // is none, or while it or the active channels are being changed.
    void process (jack_nframes_t frames) noexcept
    {
        const juce::SpinLock::ScopedTryLockType lock (callbackLock);
        if (! lock.isLocked() || callback == nullptr)
        {
            for (auto* port : outputPorts)
                juce::FloatVectorOperations::clear (static_cast<float*> (jack_port_get_buffer (port, frames)), (int) frames);
            return;
        }
        int ins = 0, outs = 0;
        for (int i = activeInputs.findNextSetBit (0); i >= 0; i = activeInputs.findNextSetBit (i + 1))
            inputBuffers[(size_t) ins++] = static_cast<float*> (jack_port_get_buffer (inputPorts[(size_t) i], frames));
        for (int i = activeOutputs.findNextSetBit (0); i >= 0; i = activeOutputs.findNextSetBit (i + 1))
            outputBuffers[(size_t) outs++] = static_cast<float*> (jack_port_get_buffer (outputPorts[(size_t) i], frames));
        callback->audioDeviceIOCallbackWithContext (inputBuffers.data(), ins, outputBuffers.data(), outs, (int) frames, {});
    }

    static int processCallback (jack_nframes_t frames, void* device)
    {
        static_cast<JackDevice*> (device)->process (frames);
        return 0;
    }

    static int xrunCallback (void* device)
    {
        ++static_cast<JackDevice*> (device)->xruns;
        return 0;
    }

    static int bufferSizeCallback (jack_nframes_t frames, void* device)
    {
        static_cast<JackDevice*> (device)->bufferSize.store ((int) frames);
        return 0;
    }

    // The library's thread, as the server goes: a flag and nothing else. The library ends that thread when the
    // client is closed, wherever it stands, so it may not stop inside anything that holds a lock (posting a
    // message does); the device reads as closed from here on, which the session sees within its next tick.
    static void shutdownCallback (jack_status_t, const char*, void* device)
    {
        static_cast<JackDevice*> (device)->serverGone.store (true);
    }

    // Also for a client whose server has gone, as the library asks: it joins the client's thread here, after
    // which it calls this device no more, and it lets go of the dead server's shared state.
    void releaseClient()
    {
        if (client != nullptr)
            jack_client_close (std::exchange (client, nullptr));
        activated = false;
    }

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
    bool activated = false, deviceOpen = false;
    juce::String lastError;
    juce::SpinLock callbackLock; // the client's thread only tries it
    juce::AudioIODeviceCallback* callback = nullptr;
};
void releaseDeadClients()
{
    for (auto* device : liveDevices())
        device->releaseClientIfServerGone();
}
} // namespace

JackDeviceType::JackDeviceType (juce::String name) : juce::AudioIODeviceType (jackTypeName), clientName (std::move (name))
{
    jack_set_error_function (quiet);
    jack_set_info_function (quiet);
}

JackDeviceType::~JackDeviceType() = default;

void JackDeviceType::scanForDevices()
{
    inputNames.clear();
    outputNames.clear();
    releaseDeadClients();
    auto* client = jack_client_open ((clientName + "-scan").toRawUTF8(), JackNoStartServer, nullptr);
    if (client == nullptr)
        return;
    for (const auto& port : portNames (client, JackPortIsOutput))
        if (const auto owner = clientOf (port); owner != clientName)
            inputNames.addIfNotAlreadyThere (owner);
    for (const auto& port : portNames (client, JackPortIsInput))
        if (const auto owner = clientOf (port); owner != clientName)
            outputNames.addIfNotAlreadyThere (owner);
    jack_client_close (client);
}

juce::StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int JackDeviceType::getDefaultDeviceIndex (bool) const
{
    return 0;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* jack = dynamic_cast<JackDevice*> (device))
        return asInput ? inputNames.indexOf (jack->inputName) : outputNames.indexOf (jack->outputName);
    return -1;
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName,
                                                   const juce::String& inputDeviceName)
{
    if (! outputNames.contains (outputDeviceName) && ! inputNames.contains (inputDeviceName))
        return nullptr;
    return new JackDevice (clientName, inputDeviceName, outputDeviceName);
}

void JackDeviceType::replaceJucesType (juce::AudioDeviceManager& manager, const juce::String& clientName)
{
    jassert (manager.getCurrentAudioDevice() == nullptr);
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == jackTypeName && dynamic_cast<JackDeviceType*> (type) == nullptr)
        {
            manager.removeAudioDeviceType (type);
            break;
        }
    auto own = std::make_unique<JackDeviceType> (clientName);
    own->scanForDevices();
    manager.addAudioDeviceType (std::move (own));
}
} // namespace rig
