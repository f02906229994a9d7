#include "services/audio/alsa/AlsaDevice.h"

#include "platform/MonotonicClock.h"

namespace services
{
namespace
{
// How often the stream and its pace are looked at while open: a stream left at a period far below the graph's cycle
// loses most of each cycle until it follows (PipeWire's ALSA layer carries only a few of a PCM's periods a cycle).
constexpr int watchMs = 50;
// No interface a guitarist plugs in reports more inputs through ALSA; PulseAudio's plug-in takes up to 32, PipeWire's
// up to 64, dmix more.
constexpr int mostCardChannels = 31;
constexpr int serverRouteChannels = 2;

juce::StringArray firstOf (juce::StringArray names, int count)
{
    names.removeRange (count, names.size());
    return names;
}

juce::BigInteger within (const juce::BigInteger& channels, int count)
{
    auto bits = channels;
    bits.setRange (count, std::max (bits.getHighestBit() + 1 - count, 0), false);
    return bits;
}
} // namespace

AlsaDevice::AlsaDevice (std::unique_ptr<juce::AudioIODevice> wrappedDevice, const juce::String& typeName,
                        juce::String input, juce::String output)
    : juce::AudioIODevice (wrappedDevice->getName(), typeName), device (std::move (wrappedDevice)),
      inputId (std::move (input)), outputId (std::move (output))
{
}

AlsaDevice::~AlsaDevice()
{
    close();
}

int AlsaDevice::interfaceChannels (int listed)
{
    return listed > mostCardChannels ? serverRouteChannels : listed;
}

juce::StringArray AlsaDevice::getOutputChannelNames()
{
    const auto names = device->getOutputChannelNames();
    return firstOf (names, interfaceChannels (names.size()));
}

juce::StringArray AlsaDevice::getInputChannelNames()
{
    const auto names = device->getInputChannelNames();
    return firstOf (names, interfaceChannels (names.size()));
}

juce::String AlsaDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                               double rate, int frames)
{
    close();
    gaveUp = false;
    graphLooks = 0;
    openedInputs = inputChannels;
    openedOutputs = outputChannels;
    const int inputs = getInputChannelNames().size();
    chosenInputs = within (inputChannels, inputs);
    if (rate <= 0.0)
    {
        // The first of the usual rates the interface offers, as JUCE's device takes it.
        const auto rates = getAvailableSampleRates();
        rate = rates.isEmpty() ? 48000.0 : rates.getFirst();
        for (const double offered : rates)
            if (offered >= 44100.0)
            {
                rate = offered;
                break;
            }
    }
    sampleRate = rate;
    bufferSize = frames > 0 ? frames : defaultBufferSize;

    AlsaStream::Setup setup;
    setup.inputId = inputId;
    setup.inputChannels = chosenInputs.isZero() ? 0 : inputs;
    setup.outputId = outputId;
    setup.outputs = within (outputChannels, getOutputChannelNames().size());
    setup.sampleRate = sampleRate;
    setup.bufferSize = bufferSize;
    setup.callback = this;
    juce::String error;
    stream = AlsaStream::open (setup, error);
    // The capture may have opened fewer channels than asked (a device with fewer than it lists): a chosen input
    // it lacks is not chosen.
    chosenInputs.setRange (stream != nullptr ? stream->inputChannels() : 0, std::max (chosenInputs.getHighestBit() + 1, 0), false);
    chosenIndex.clear();
    for (int channel = chosenInputs.findNextSetBit (0); channel >= 0; channel = chosenInputs.findNextSetBit (channel + 1))
        chosenIndex.push_back (channel);
    chosenData.assign (chosenIndex.size(), nullptr);
    if (stream != nullptr)
        startTimer (watchMs);
    return error;
}

void AlsaDevice::close()
{
    stop();
    stopTimer();
    stream.reset();
}

void AlsaDevice::start (juce::AudioIODeviceCallback* callback)
{
    if (! isOpen() || callback == nullptr || callback == client.load())
        return;
    stop();
    callback->audioDeviceAboutToStart (this);
    pace.restart (platform::millisecondsNow(), getCurrentSampleRate());
    const juce::SpinLock::ScopedLockType lock (clientLock);
    client.store (callback);
}

void AlsaDevice::stop()
{
    juce::AudioIODeviceCallback* old = nullptr;
    {
        // Waits for a cycle under way: the old callback is called no more once this returns.
        const juce::SpinLock::ScopedLockType lock (clientLock);
        old = client.exchange (nullptr);
    }
    if (old != nullptr)
        old->audioDeviceStopped();
}

juce::String AlsaDevice::getLastError()
{
    if (gaveUp)
        return gaveUpReason;
    return stream != nullptr ? stream->failure() : juce::String();
}

void AlsaDevice::timerCallback()
{
    if (stream != nullptr && stream->hasFailed())
    {
        giveUp (stream->failure());
        return;
    }
    if (stream != nullptr)
        followGraph();
    if (client.load() == nullptr)
        return;
    const auto verdict = pace.check (platform::millisecondsNow());
    if (verdict != DevicePace::Verdict::steady)
        giveUp (verdict == DevicePace::Verdict::spinning ? "the device's thread looped without waiting for its clock"
                                                         : "the device's callbacks stopped");
}

void AlsaDevice::followGraph()
{
    const int cycle = stream->graphCycle();
    const double rate = stream->graphRate();
    const bool cycleDiffers = cycle > 0 && cycle != bufferSize;
    const bool rateDiffers = rate > 0.0 && rate != stream->sampleRate();
    if (! cycleDiffers && ! rateDiffers)
    {
        graphLooks = 0;
        return;
    }
    if (++graphLooks < 2)
        return;
    auto* playing = client.load();
    const auto inputs = openedInputs, outputs = openedOutputs;
    if (const auto error = open (inputs, outputs, rateDiffers ? rate : sampleRate, cycleDiffers ? cycle : bufferSize);
        error.isNotEmpty())
    {
        giveUp (error);
        if (playing != nullptr)
            playing->audioDeviceError (error);
        return;
    }
    if (playing != nullptr)
        start (playing);
}

void AlsaDevice::giveUp (const juce::String& reason)
{
    stopTimer();
    gaveUpReason = reason;
    gaveUp = true;
    auto* callback = client.load();
    // Ends the stream's thread before any retry of a gone server's plug-in grows its memory; the callback hears it.
    stream.reset();
    if (callback != nullptr)
        callback->audioDeviceError (gaveUpReason);
}

void AlsaDevice::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                                   int numOutputs, int numSamples,
                                                   const juce::AudioIODeviceCallbackContext& context)
{
    const juce::SpinLock::ScopedTryLockType lock (clientLock);
    auto* callback = lock.isLocked() ? client.load() : nullptr;
    if (callback == nullptr)
    {
        for (int c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);
        return;
    }
    pace.callbackBegins (numSamples, DevicePace::threadCpuNow());
    int chosen = 0;
    for (const int index : chosenIndex)
        if (index < numInputs)
            chosenData[(size_t) chosen++] = inputs[index];
    callback->audioDeviceIOCallbackWithContext (chosenData.data(), chosen, outputs, numOutputs, numSamples, context);
    pace.callbackEnds (DevicePace::threadCpuNow());
}
} // namespace services
