/*
 * Stands between JUCE's ALSA device and the client: calls go down to the wrapped device, and its
 * callbacks come back through this object to `client`. `open` works out where the chosen inputs
 * lie among the captured ones, and the device's thread passes on those channels by that table.
 * `start` also runs a timer that closes a spinning or stalled device, after which `start` does
 * nothing until the next `open`.
 */
#include "rig/services/AlsaDevice.h"

#include "rig/services/MillisecondCounter.h"

namespace services
{
namespace
{
constexpr int paceCheckMs = 250;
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
    // `getHighestBit` is -1 for an empty set, hence the floor of zero. With channels 0 and 5 and a
    // count of 2, the four bits from 2 on are cleared and channel 0 remains.
    auto bits = channels;
    bits.setRange (count, std::max (bits.getHighestBit() + 1 - count, 0), false);
    return bits;
}
} // namespace

AlsaDevice::AlsaDevice (std::unique_ptr<juce::AudioIODevice> wrappedDevice, const juce::String& typeName)
    : juce::AudioIODevice (wrappedDevice->getName(), typeName), device (std::move (wrappedDevice))
{
}

AlsaDevice::~AlsaDevice()
{
    // `device` is declared first and so destroyed last: without this close its thread could still
    // use `client`, `pace` and the channel tables after they are gone.
    stopTimer();
    device->close();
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
                               double sampleRate, int bufferSize)
{
    stopTimer();
    gaveUp = false;
    const int inputs = getInputChannelNames().size();
    chosenInputs = within (inputChannels, inputs);
    // Stays empty when no input is chosen, so that no capture is asked for.
    juce::BigInteger captured;
    if (! chosenInputs.isZero())
        captured.setRange (0, inputs, true);

    auto error = device->open (captured, within (outputChannels, getOutputChannelNames().size()), sampleRate,
                               bufferSize);
    // The capture may have opened fewer channels than asked (a device with fewer than it lists): a chosen input
    // it lacks is not chosen.
    const auto opened = device->getActiveInputChannels();
    chosenInputs &= opened;
    chosenIndex.clear();
    // The device hands over its open inputs packed, so an input's position is the number of open
    // ones below it: with 0, 2 and 3 open, input 2 is at index 1.
    for (int channel = chosenInputs.findNextSetBit (0); channel >= 0; channel = chosenInputs.findNextSetBit (channel + 1))
        chosenIndex.push_back (opened.getBitRange (0, channel).countNumberOfSetBits());
    chosenData.assign (chosenIndex.size(), nullptr);
    return error;
}

void AlsaDevice::close()
{
    stopTimer();
    device->close();
}

void AlsaDevice::start (juce::AudioIODeviceCallback* callback)
{
    if (gaveUp || callback == nullptr)
        return;
    // Stored before the device starts, since its about-to-start call is forwarded through
    // `client`.
    client.store (callback);
    pace.restart (millisecondsNow(), device->getCurrentSampleRate());
    device->start (this);
    startTimer (paceCheckMs);
}

void AlsaDevice::stop()
{
    stopTimer();
    // The client is dropped after the stop, so that it still hears `audioDeviceStopped`.
    device->stop();
    client.store (nullptr);
}

juce::String AlsaDevice::getLastError()
{
    return gaveUp ? gaveUpReason : device->getLastError();
}

void AlsaDevice::timerCallback()
{
    const auto verdict = pace.check (millisecondsNow());
    if (verdict == DevicePace::Verdict::steady)
        return;

    stopTimer();
    gaveUpReason = verdict == DevicePace::Verdict::spinning ? "the device's thread looped without waiting for its clock"
                                                            : "the device's callbacks stopped";
    // Ends the device's thread before its retries grow any further; the callback hears it stop.
    device->close();
    // Set before the client is told, so that a client asking back finds the device closed and the
    // reason in `getLastError`.
    gaveUp = true;
    if (auto* callback = client.load())
        callback->audioDeviceError (gaveUpReason);
}

void AlsaDevice::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                                   int numOutputs, int numSamples,
                                                   const juce::AudioIODeviceCallbackContext& context)
{
    pace.callbackBegins (numSamples, DevicePace::threadCpuNow());
    int chosen = 0;
    // An index the device delivers no channel for is skipped, and the client is told the smaller
    // count.
    for (const int index : chosenIndex)
        if (index < numInputs)
            chosenData[(size_t) chosen++] = inputs[index];

    if (auto* callback = client.load())
    {
        callback->audioDeviceIOCallbackWithContext (chosenData.data(), chosen, outputs, numOutputs, numSamples,
                                                    context);
    }
    else
    {
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], numSamples);
    }
    pace.callbackEnds (DevicePace::threadCpuNow());
}

void AlsaDevice::audioDeviceAboutToStart (juce::AudioIODevice*)
{
    // The client gets this object, not JUCE's device, so that it sees the chosen inputs and
    // limited channel names.
    if (auto* callback = client.load())
        callback->audioDeviceAboutToStart (this);
}

void AlsaDevice::audioDeviceStopped()
{
    if (auto* callback = client.load())
        callback->audioDeviceStopped();
}

void AlsaDevice::audioDeviceError (const juce::String& message)
{
    if (auto* callback = client.load())
        callback->audioDeviceError (message);
}
} // namespace services
