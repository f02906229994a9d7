// The audio thread's road through the processor, one call per device buffer.
#include "app/BrevoxProcessor.h"

#include "rig/dsp/Gain.h"

#include <chrono>

namespace
{
void applyRamp (juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>& ramp,
                juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    if (! ramp.isSmoothing())
    {
        const float gain = ramp.getCurrentValue();
        if (gain != 1.0f)
        {
            juce::FloatVectorOperations::multiply (left, gain, numSamples);
            juce::FloatVectorOperations::multiply (right, gain, numSamples);
        }
        return;
    }
    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = ramp.getNextValue();
        left[i] *= gain;
        right[i] *= gain;
    }
}
} // namespace

void BrevoxProcessor::captureMidi (juce::MidiBuffer& midi, std::int64_t samplesBefore) noexcept
{
    for (const auto metadata : midi)
    {
        const int size = metadata.numBytes;
        const auto* data = metadata.data;
        if (size < 1 || size > 3 || data[0] == 0xF8 || data[0] == 0xFE)
            continue;
        if (midiFifo.getFreeSpace() < 1)
            break; // the rest of this buffer is lost with it: a partial burst out of order would mislead
        int start1, size1, start2, size2;
        midiFifo.prepareToWrite (1, start1, size1, start2, size2);
        auto& entry = midiQueue[(size_t) start1];
        std::copy (data, data + size, entry.bytes);
        entry.size = size;
        entry.time = (double) (metadata.samplePosition + samplesBefore) / sampleRate;
        midiFifo.finishedWrite (1);
    }
    midi.clear();
}

bool BrevoxProcessor::startRequestedTestSound() noexcept
{
    if (testSoundRequest.exchange (false))
    {
        testSound.start();
        testSoundPlaying.store (true, std::memory_order_relaxed);
    }
    else
    {
        testSoundPlaying.store (testSound.isActive(), std::memory_order_relaxed);
    }
    return testSound.isActive();
}

bool BrevoxProcessor::renderTestSound (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // A buffer longer than the render buffer keeps the live input, and the sound waits where it is.
    if (testSoundBuffer.size() < (size_t) numSamples)
        return false;
    testSound.render (testSoundBuffer.data(), numSamples);
    buffer.copyFrom (0, 0, testSoundBuffer.data(), numSamples);
    buffer.copyFrom (1, 0, testSoundBuffer.data(), numSamples);
    return true;
}

rig::ProcessInfo BrevoxProcessor::readTempo() noexcept
{
    double bpm = manualBpm.load (std::memory_order_relaxed);
    std::optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* playHead = getPlayHead())
        if (auto reported = playHead->getPosition())
            position = *reported;

    if (position.has_value())
    {
        const auto hostBpm = position->getBpm();
        const bool available = hostBpm.hasValue() && wrapperType != wrapperType_Standalone;
        const auto ppq = position->getPpqPosition();
        const double ppqValue = ppq.hasValue() ? *ppq : -1.0;
        hostTempoAvailable.store (available, std::memory_order_relaxed);
        hostPpq.store (ppqValue, std::memory_order_relaxed);
        hostPlaying.store (ppqValue >= 0.0 && position->getIsPlaying(), std::memory_order_relaxed);
        if (available && useHostTempo.load (std::memory_order_relaxed))
            bpm = *hostBpm;
    }
    else
    {
        hostTempoAvailable.store (false, std::memory_order_relaxed);
        hostPlaying.store (false, std::memory_order_relaxed);
        hostPpq.store (-1.0, std::memory_order_relaxed);
    }
    currentBpm.store (bpm, std::memory_order_relaxed);
    return { sampleRate, bpm };
}

void BrevoxProcessor::runLetRingWatchdog (int numSamples, float level) noexcept
{
    if (! letRingArmed.load (std::memory_order_relaxed))
        return;
    if (letRingRestart.exchange (false))
    {
        letRingElapsed = 0;
        letRingQuiet = 0;
    }
    letRingElapsed += numSamples;
    letRingQuiet = level < 0.0003f ? letRingQuiet + numSamples : 0;
    if (letRingQuiet > (std::int64_t) (0.5 * sampleRate) || letRingElapsed > (std::int64_t) (20.0 * sampleRate))
    {
        outputCut.store (true);
        letRingArmed.store (false);
    }
}

void BrevoxProcessor::applyMuteFade (juce::AudioBuffer<float>& buffer, int numSamples, bool testSoundHeard) noexcept
{
    const bool muted = outputCut.load (std::memory_order_relaxed) || temporaryMute.load (std::memory_order_relaxed)
                    || (tuner.open.load (std::memory_order_relaxed) && tuner.mute.load (std::memory_order_relaxed));
    const float target = muted && ! testSoundHeard ? 0.0f : 1.0f;
    if (target == 1.0f && muteFade == 1.0f)
        return;
    if (target == 0.0f && muteFade == 0.0f)
    {
        buffer.clear (0, 0, numSamples);
        buffer.clear (1, 0, numSamples);
        return;
    }
    const float up = 1.0f / (0.3f * (float) sampleRate);
    const float down = 1.0f / (0.01f * (float) sampleRate);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    for (int i = 0; i < numSamples; ++i)
    {
        muteFade = target > muteFade ? std::min (target, muteFade + up) : std::max (target, muteFade - down);
        const float gain = muteFade * muteFade;
        left[i] *= gain;
        right[i] *= gain;
    }
}

void BrevoxProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto started = std::chrono::steady_clock::now();
    const int n = buffer.getNumSamples();
    const auto samplesBefore = samplesProcessed.fetch_add (n);

    captureMidi (midi, samplesBefore);

    if (buffer.getNumChannels() < 2 || n == 0)
        return;

    if (getTotalNumInputChannels() == 1 && ! buffer.hasBeenCleared())
        buffer.copyFrom (1, 0, buffer, 0, 0, n);

    meters.measureRawInput (buffer, n);

    // The test sound is heard through any mute, so the player can check the output without playing.
    const bool testSoundHeard = startRequestedTestSound();
    if (! (testSoundHeard && renderTestSound (buffer, n)) && inputMute.load (std::memory_order_relaxed)
        && ! buffer.hasBeenCleared())
    {
        buffer.clear (0, 0, n);
        buffer.clear (1, 0, n);
    }

    inputGainRamp.setTargetValue (rig::dbToGain (controls.inputGainDb()));
    outputGainRamp.setTargetValue (rig::dbToGain (controls.outputGainDb()));
    applyRamp (inputGainRamp, buffer, n);

    meters.measureInput (buffer, n);

    const auto info = readTempo();

    rig.runSection (buffer, n, controls.controls(), info);

    applyRamp (outputGainRamp, buffer, n);

    externalFx.process (buffer);

    if (monoOutput.load (std::memory_order_relaxed))
    {
        buffer.addFrom (0, 0, buffer, 1, 0, n);
        buffer.applyGain (0, 0, n, 0.5f);
        buffer.copyFrom (1, 0, buffer, 0, 0, n);
    }

    for (int channel = 2; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, n);

    runLetRingWatchdog (n, meters.measureOutput (buffer, n));
    applyMuteFade (buffer, n, testSoundHeard);

    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    meters.measureLoad (elapsed / ((double) n / sampleRate));
}
