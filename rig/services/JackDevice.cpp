#include "rig/services/JackDevice.h"

#include "rig/services/JackPorts.h"

#include <algorithm>
#include <utility>

namespace services
{
JackDevice::JackDevice (const juce::String& clientName, const juce::String& inputDevice, const juce::String& outputDevice)
    : juce::AudioIODevice (outputDevice.isNotEmpty() ? outputDevice : inputDevice, typeName),
      inputName (inputDevice), outputName (outputDevice)
{
    client = JackClient::take (clientName);
    auto* const c = jack();
    if (c == nullptr)
        return;

    // Our ports read the input device's outputs and feed the output device's inputs.
    sources = jackPorts::portsOf (jackPorts::portNames (c, JackPortIsOutput), inputName);
    destinations = jackPorts::portsOf (jackPorts::portNames (c, JackPortIsInput), outputName);
    for (int i = 0; i < sources.size(); ++i)
        inputPorts.push_back (jack_port_register (c, ("in_" + juce::String (i + 1)).toRawUTF8(),
                                                  JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    for (int i = 0; i < destinations.size(); ++i)
        outputPorts.push_back (jack_port_register (c, ("out_" + juce::String (i + 1)).toRawUTF8(),
                                                   JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
    inputBuffers.resize (inputPorts.size() + 1, nullptr);
    outputBuffers.resize (outputPorts.size() + 1, nullptr);
    sampleRate = (double) jack_get_sample_rate (c);
    bufferSize = (int) jack_get_buffer_size (c);

    // Before the client is activated, as the library asks; they stay until the device gives the client back.
    jack_set_process_callback (c, processCallback, this);
    jack_set_xrun_callback (c, xrunCallback, this);
    jack_set_buffer_size_callback (c, bufferSizeCallback, this);
}

JackDevice::~JackDevice()
{
    close();
    auto* const c = jack();
    if (c == nullptr || serverGone())
        return; // the client, if any, is closed as it goes
    // The library calls nothing of the device's once the client is inactive and its callbacks are taken back.
    if (activated)
        jack_deactivate (c);
    for (auto* port : inputPorts)
        jack_port_unregister (c, port);
    for (auto* port : outputPorts)
        jack_port_unregister (c, port);
    jack_set_process_callback (c, nullptr, nullptr);
    jack_set_xrun_callback (c, nullptr, nullptr);
    jack_set_buffer_size_callback (c, nullptr, nullptr);
    JackClient::giveBack (std::move (client));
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
            jack_connect (jack(), source.toRawUTF8(), destination.toRawUTF8());
        else
            jack_disconnect (jack(), source.toRawUTF8(), destination.toRawUTF8());
    }
    connected = active;
}

juce::String JackDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int)
{
    close();
    if (jack() == nullptr || serverGone())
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
        if (jack_activate (jack()) != 0)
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

int JackDevice::largestLatency (const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode) const
{
    if (jack() == nullptr || serverGone())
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
} // namespace services
