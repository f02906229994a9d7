// The audio thread's road through the processor, one call per device buffer.
#include "app/BrevoxProcessor.h"

#include "rig/dsp/Gain.h"

#include <chrono>

namespace
{
float peakOf (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (buffer.hasBeenCleared())
        return 0.0f;
    return std::max (buffer.getMagnitude (0, 0, numSamples), buffer.getMagnitude (1, 0, numSamples));
}

void raisePeak (std::atomic<float>& peak, float value) noexcept
{
    if (value > peak.load (std::memory_order_relaxed))
        peak.store (value, std::memory_order_relaxed);
}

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

void BrevoxProcessor::feedTuner (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (1);
    int write = tuner.writeIndex.load (std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i)
    {
        tuner.ring[(size_t) write].store ((left[i] + right[i]) * 0.5f, std::memory_order_relaxed);
        write = (write + 1) & (rig::Tuner::ringSize - 1);
    }
    tuner.writeIndex.store (write, std::memory_order_release);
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
    const double sampleRate = clock.rate();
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
    const float up = 1.0f / (0.3f * (float) clock.rate());
    const float down = 1.0f / (0.01f * (float) clock.rate());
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
    const auto samplesBefore = clock.advance (n);

    midiControl.captureMidi (midi, samplesBefore);

    if (buffer.getNumChannels() < 2 || n == 0)
        return;

    if (getTotalNumInputChannels() == 1 && ! buffer.hasBeenCleared())
        buffer.copyFrom (1, 0, buffer, 0, 0, n);

    raisePeak (rawInputPeak, peakOf (buffer, n));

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

    feedTuner (buffer, n);

    raisePeak (inputPeak, peakOf (buffer, n));

    const double sampleRate = clock.rate();
    const rig::ProcessInfo info { sampleRate, tempo.readTempo (getPlayHead(), wrapperType == wrapperType_Standalone) };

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

    const bool cleared = buffer.hasBeenCleared();
    const float peakL = cleared ? 0.0f : buffer.getMagnitude (0, 0, n);
    const float peakR = cleared ? 0.0f : buffer.getMagnitude (1, 0, n);
    raisePeak (outputPeakL, peakL);
    raisePeak (outputPeakR, peakR);

    runLetRingWatchdog (n, std::max (peakL, peakR));
    applyMuteFade (buffer, n, testSoundHeard);

    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    const double load = elapsed / ((double) n / sampleRate);
    processLoad.store ((float) (0.9 * processLoad.load (std::memory_order_relaxed) + 0.1 * load), std::memory_order_relaxed);
}
