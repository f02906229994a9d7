#include "rig/services/JackDevice.h"

#include "rig/services/JackPorts.h"

#include <algorithm>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace services
{
namespace
{
/** Every device alive, so that a dead server's clients are closed before the library is asked for another
    client. Message thread. */
std::vector<JackDevice*>& liveDevices()
{
    static std::vector<JackDevice*> devices;
    return devices;
}

/** How long a device let go waits for the library to finish shutting its client down. */
constexpr int shutdownWaitMs = 3000;
} // namespace

bool JackDevice::releaseDeadClients()
{
    bool noneLeft = true;
    for (auto* device : liveDevices())
        noneLeft = device->releaseClientIfServerGone() && noneLeft;
    return noneLeft;
}

JackDevice::JackDevice (const juce::String& clientName, const juce::String& inputDevice, const juce::String& outputDevice)
    : juce::AudioIODevice (outputDevice.isNotEmpty() ? outputDevice : inputDevice, typeName),
      inputName (inputDevice), outputName (outputDevice)
{
    const bool noDeadClientLeft = releaseDeadClients();
    liveDevices().push_back (this);
    if (! noDeadClientLeft)
        return;
    client = jack_client_open (clientName.toRawUTF8(), JackNoStartServer, nullptr);
    if (client == nullptr)
        return;

    // Our ports read the input device's outputs and feed the output device's inputs.
    sources = jackPorts::portsOf (jackPorts::portNames (client, JackPortIsOutput), inputName);
    destinations = jackPorts::portsOf (jackPorts::portNames (client, JackPortIsInput), outputName);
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

JackDevice::~JackDevice()
{
    close();
    // Let go just as its server went, the device may find the library still shutting its client down. That ends
    // as soon as the server has closed its end, so the close waits for it, but not for ever: a thread that runs
    // on past that waits on a stalled server, outside the library's lock, where the close ends it safely.
    if (serverGone.load())
        for (int waited = 0; waited < shutdownWaitMs && libraryShutdownRunning(); waited += 5)
            juce::Thread::sleep (5);
    releaseClient();
    auto& devices = liveDevices();
    devices.erase (std::remove (devices.begin(), devices.end(), this), devices.end());
}

juce::StringArray JackDevice::getOutputChannelNames()
{
    return jackPorts::shortNames (destinations);
}

juce::StringArray JackDevice::getInputChannelNames()
{
    return jackPorts::shortNames (sources);
}

// The program's own connections follow the active channels: a channel that became active is connected to
// the device's port of its number, one no longer active is disconnected from it; a connection the player
// made, or took away, on a channel that stays is left as it is. `connected` is what the last opening made
// active. `ends` gives a channel's source and destination port.
template <typename PortEnds>
void JackDevice::connectDefaults (juce::BigInteger& connected, const juce::BigInteger& active, PortEnds ends)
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

juce::String JackDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int)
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

void JackDevice::close()
{
    stop();
    deviceOpen = false;
}

void JackDevice::start (juce::AudioIODeviceCallback* newCallback)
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

bool JackDevice::releaseClientIfServerGone()
{
    if (! serverGone.load() || client == nullptr)
        return true;
    if (libraryShutdownRunning())
        return false;
    releaseClient();
    return true;
}

// The library's thread that told of the shutdown goes on with the dying server's last messages (the removal of
// the server's own clients), each handled under a lock of the library. Closing the client cancels that thread,
// and a cancel that lands inside leaves the lock held for ever: the close, and every client opened after it,
// would wait on it for ever. Once that thread has ended, the library runs nothing more for the client.
bool JackDevice::libraryShutdownRunning() const
{
    const pid_t thread = shutdownThread.load();
    return thread != 0 && syscall (SYS_tgkill, getpid(), thread, 0) == 0;
}

int JackDevice::largestLatency (const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode) const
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

// The client's thread: the active ports' buffers go to the callback; every output plays silence while there
// is none, or while it or the active channels are being changed.
void JackDevice::process (jack_nframes_t frames) noexcept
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

int JackDevice::processCallback (jack_nframes_t frames, void* device)
{
    static_cast<JackDevice*> (device)->process (frames);
    return 0;
}

int JackDevice::xrunCallback (void* device)
{
    ++static_cast<JackDevice*> (device)->xruns;
    return 0;
}

int JackDevice::bufferSizeCallback (jack_nframes_t frames, void* device)
{
    static_cast<JackDevice*> (device)->bufferSize.store ((int) frames);
    return 0;
}

// The library's thread, as the server goes: a flag and the thread's id, nothing else. The library ends that
// thread when the client is closed, wherever it stands, so it may not stop inside anything that holds a lock
// (posting a message does); the device reads as closed from here on, which the session sees within its next
// tick, and its client is closed once this thread has ended.
void JackDevice::shutdownCallback (jack_status_t, const char*, void* device)
{
    auto& self = *static_cast<JackDevice*> (device);
    self.shutdownThread.store (gettid());
    self.serverGone.store (true);
}

// Also for a client whose server has gone, as the library asks: it joins the client's thread here, after
// which it calls this device no more, and it lets go of the dead server's shared state.
void JackDevice::releaseClient()
{
    if (client != nullptr)
        jack_client_close (std::exchange (client, nullptr));
    activated = false;
}
} // namespace services
