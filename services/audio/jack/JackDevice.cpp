#include "services/audio/jack/JackDevice.h"

#include "services/audio/jack/JackClientKeeper.h"
#include "services/audio/jack/JackPorts.h"
#include "platform/MonotonicClock.h"

#include <algorithm>
#include <utility>

namespace services
{
namespace
{
/** How often an open device retries refused connections and, playing, looks for a change of the server's rate or
    buffer size. */
constexpr int followHz = 5;
/** How long connections refused at the opening are tried again: ports of an interface that just appeared on
    PipeWire may not take a connection for a moment. */
constexpr juce::uint32 connectRetryMs = 5000;
} // namespace

JackDevice::JackDevice (const juce::String& name, const juce::String& inputDevice, const juce::String& outputDevice)
    : juce::AudioIODevice (outputDevice.isNotEmpty() ? outputDevice : inputDevice, typeName),
      inputName (inputDevice), outputName (outputDevice), clientName (name)
{
    auto* reader = JackClientKeeper::instance().reader (clientName);
    if (reader == nullptr)
        return;
    const auto ports = jackPorts::interfacePorts (*reader);
    sources = jackPorts::portsOf (ports.captures, inputName);
    destinations = jackPorts::portsOf (ports.playbacks, outputName);
    listedRate = (double) reader->library().jack_get_sample_rate (reader->handle());
    listedBuffer = (int) reader->library().jack_get_buffer_size (reader->handle());
}

// The client's thread may be in the middle of a cycle of this device, which reads the client: the client is given
// back, which waits for the cycle's end, while the device still holds it.
JackDevice::~JackDevice()
{
    close();
    if (client != nullptr)
        JackClientKeeper::instance().giveBack (client);
}

juce::StringArray JackDevice::getOutputChannelNames()
{
    return jackPorts::shortNames (destinations);
}

juce::StringArray JackDevice::getInputChannelNames()
{
    return jackPorts::shortNames (sources);
}

juce::Array<int> JackDevice::getAvailableBufferSizes()
{
    juce::Array<int> sizes { 32, 64, 128, 256, 512, 1024, 2048 };
    sizes.addIfNotAlreadyThere (getCurrentBufferSizeSamples());
    sizes.sort();
    return sizes;
}

double JackDevice::getCurrentSampleRate()
{
    return client != nullptr ? client->sampleRate() : listedRate;
}

int JackDevice::getCurrentBufferSizeSamples()
{
    return client != nullptr ? client->bufferSize() : listedBuffer;
}

int JackDevice::getXRunCount() const noexcept
{
    return client != nullptr ? client->xruns() : 0;
}

bool JackDevice::isOpen()
{
    return deviceOpen && client != nullptr && client->isLive();
}

juce::String JackDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double,
                               int bufferSize)
{
    close();
    if (client == nullptr)
        client = JackClientKeeper::instance().lend (clientName);
    if (jack() == nullptr || ! client->isLive())
        return lastError = "No JACK server running";
    if (! takePortNamesFromClient())
        return lastError = "The interface's ports are gone";
    interfaceGone.store (false);

    client->ensurePorts (sources.size(), destinations.size());
    if (client->inputPortCount() < sources.size() || client->outputPortCount() < destinations.size())
        return lastError = "The JACK server refused the program's ports";
    {
        // The client's thread reads the channels and buffers only under this lock.
        const juce::SpinLock::ScopedLockType lock (callbackLock);
        activeInputs = inputChannels;
        activeInputs.setRange (sources.size(), juce::jmax (0, activeInputs.getHighestBit() + 1), false);
        activeOutputs = outputChannels;
        activeOutputs.setRange (destinations.size(), juce::jmax (0, activeOutputs.getHighestBit() + 1), false);
        inputBuffers.assign ((size_t) sources.size() + 1, nullptr);
        outputBuffers.assign ((size_t) destinations.size() + 1, nullptr);
    }
    lastError.clear();
    client->setAudio (this);
    if (! client->activate())
        return lastError = "The JACK server refused to start the client";
    // A size the server refuses leaves it where it was: the device opens at the server's size, and the session,
    // which compares, says so. Asked of the active client: PipeWire's graph moves to it at a cycle of the client's,
    // so that an inactive one's request kept the message thread waiting for its whole bound, and a quit with it.
    if (bufferSize > 0 && bufferSize != client->bufferSize())
        client->requestBufferSize (bufferSize);

    client->resetXruns();
    deviceOpen = true;
    // Both servers tell every active client of every port that comes or goes (jackd2's and PipeWire's libraries
    // alike), so the interface is looked for only then.
    client->watchPorts ([this] { followInterfacePorts(); });
    connectUntilMs = connectActiveChannels() ? 0 : std::max<juce::uint32> (platform::millisecondsNow() + connectRetryMs, 1);
    startTimerHz (followHz);
    return {};
}

bool JackDevice::connectActiveChannels()
{
    // The program's own connections follow the active channels, each to the device's port of its number.
    std::vector<std::pair<juce::String, juce::String>> wanted;
    for (int i = activeInputs.findNextSetBit (0); i >= 0; i = activeInputs.findNextSetBit (i + 1))
        wanted.emplace_back (sources[i], juce::String (client->library().jack_port_name (client->inputPort (i))));
    for (int i = activeOutputs.findNextSetBit (0); i >= 0; i = activeOutputs.findNextSetBit (i + 1))
        wanted.emplace_back (juce::String (client->library().jack_port_name (client->outputPort (i))), destinations[i]);
    return client->connectOwn (wanted) == 0;
}

bool JackDevice::interfacePortsListed() const
{
    const auto listed = [this] (const juce::StringArray& ports) {
        return std::all_of (ports.begin(), ports.end(), [this] (const juce::String& port) { return client->hasPort (port); });
    };
    return listed (sources) && listed (destinations);
}

bool JackDevice::takePortNamesFromClient()
{
    // The device may have been made through a client of a server that ended since (JackClientKeeper::lend), whose
    // names for a card's clients carried other numbers ("Card-34" for the source that is "Card-36" now): the channels
    // are the same as long as their short names are.
    const auto ports = jackPorts::interfacePorts (*client);
    auto listedSources = jackPorts::portsOf (ports.captures, inputName);
    auto listedDestinations = jackPorts::portsOf (ports.playbacks, outputName);
    if (jackPorts::shortNames (listedSources) != jackPorts::shortNames (sources)
        || jackPorts::shortNames (listedDestinations) != jackPorts::shortNames (destinations))
        return false;
    sources = std::move (listedSources);
    destinations = std::move (listedDestinations);
    return interfacePortsListed();
}

void JackDevice::close()
{
    stop();
    stopTimer();
    if (client != nullptr)
        client->watchPorts (nullptr);
    deviceOpen = false;
    connectUntilMs = 0;
}

void JackDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if ((! deviceOpen && newCallback != nullptr) || newCallback == callback)
        return;
    // The figures the callback is prepared for: until they are the server's again, the cycle plays silence. Set with
    // the callback and its buffers, so that the client's thread never sees a size the buffers were not made for.
    const double rate = getCurrentSampleRate();
    const int buffer = getCurrentBufferSizeSamples();
    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);
    auto* old = callback;
    {
        const juce::SpinLock::ScopedLockType lock (callbackLock);
        callback = newCallback;
        startedRate = rate;
        startedBuffer = buffer;
        rendered.setSize (std::max (activeOutputs.countNumberOfSetBits(), 1), std::max (buffer, 1), false, false, true);
    }
    if (old != nullptr)
        old->audioDeviceStopped();
}

void JackDevice::timerCallback()
{
    if (! deviceOpen || client == nullptr || ! client->isLive() || interfaceGone.load())
        return;
    if (connectUntilMs != 0)
    {
        if (connectActiveChannels() || platform::elapsedSince (connectUntilMs, platform::millisecondsNow()) >= 0)
            connectUntilMs = 0;
    }
    followServerFigures();
}

void JackDevice::followInterfacePorts()
{
    if (! deviceOpen || client == nullptr || ! client->isLive() || interfaceGone.load() || interfacePortsListed())
        return;
    interfaceGone.store (true);
    // The session looks for the interface again, as for any loss.
    if (callback != nullptr)
        callback->audioDeviceError ("The interface's ports are gone");
}

// A rate change is met as a return: the rig, prepared again through the callback's start, plays at the new rate,
// and nothing of the old one's reaches the output meanwhile.
void JackDevice::followServerFigures()
{
    if (callback == nullptr)
        return;
    if (client->sampleRate() == startedRate && client->bufferSize() == startedBuffer)
        return;
    auto* playing = callback;
    stop();
    start (playing);
}

int JackDevice::largestLatency (jack_latency_callback_mode_t mode) const
{
    if (jack() == nullptr || ! client->isLive())
        return 0;
    const bool capture = mode == JackCaptureLatency;
    jack_nframes_t largest = 0;
    for (int i = 0; i < (capture ? sources.size() : destinations.size()); ++i)
    {
        jack_latency_range_t range {};
        client->library().jack_port_get_latency_range (capture ? client->inputPort (i) : client->outputPort (i), mode, &range);
        largest = std::max (largest, range.max);
    }
    return (int) largest;
}

int JackDevice::getInputLatencyInSamples()
{
    return largestLatency (JackCaptureLatency);
}

int JackDevice::getOutputLatencyInSamples()
{
    return largestLatency (JackPlaybackLatency) + (isOpen() ? getCurrentBufferSizeSamples() : 0);
}

// The client's thread: the active ports' buffers go to the callback; every output plays silence while there is
// none, while it or the active channels are being changed, or while the server runs at figures the callback was
// not prepared for.
void JackDevice::process (jack_nframes_t frames) noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (callbackLock);
    if (! lock.isLocked() || callback == nullptr || (int) frames != startedBuffer
        || client->sampleRate() != startedRate)
    {
        client->silenceOutputs (frames);
        return;
    }
    int ins = 0, outs = 0;
    for (int i = activeInputs.findNextSetBit (0); i >= 0; i = activeInputs.findNextSetBit (i + 1))
        inputBuffers[(size_t) ins++] = static_cast<float*> (client->library().jack_port_get_buffer (client->inputPort (i), frames));
    for (int i = activeOutputs.findNextSetBit (0); i >= 0; i = activeOutputs.findNextSetBit (i + 1))
    {
        outputBuffers[(size_t) outs] = rendered.getWritePointer (outs);
        ++outs;
    }
    callback->audioDeviceIOCallbackWithContext (inputBuffers.data(), ins, outputBuffers.data(), outs, (int) frames, {});
    // Each port written once, whole: the active ones with the cycle rendered, the client's other ports (channels not
    // chosen, or an earlier interface's beyond this one's) with silence.
    for (int i = 0, rendering = 0; i < client->outputPortCount(); ++i)
    {
        auto* port = static_cast<float*> (client->library().jack_port_get_buffer (client->outputPort (i), frames));
        if (activeOutputs[i])
            juce::FloatVectorOperations::copy (port, rendered.getReadPointer (rendering++), (int) frames);
        else
            juce::FloatVectorOperations::clear (port, (int) frames);
    }
}
} // namespace services
