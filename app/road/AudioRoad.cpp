/*
 * Carries each device buffer through a fixed chain of in-place stages on channels 0 and 1, with
 * the rig in the middle. Control methods only set atomic flags; process acts on them in the next
 * buffer, so a mute or cut becomes a fade on the audio thread. The let-ring watchdog closes the
 * loop by setting the same output cut that the controls use. prepare must run before process,
 * since it sizes the test sound's buffer and sets the rate behind every time constant.
 */
#include "app/road/AudioRoad.h"

#include "platform/MonotonicClock.h"
#include "rig/dsp/Finite.h"
#include "rig/dsp/LinearFade.h"

#include <algorithm>

namespace tv
{
namespace
{
// Advances the ramp once per sample frame, so both channels get the same gain and the stereo
// balance holds while it moves. A settled ramp takes the vector path, and a gain of exactly 1
// leaves the buffer untouched.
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

AudioRoad::AudioRoad (rig::Rig& r, services::ExternalFx& fx, const ControlParameters& c, Meters& m, const rig::Tuner& t)
    : rig (r), externalFx (fx), controls (c), meters (m), tuner (t)
{
}

void AudioRoad::prepare (double newSampleRate, int chunk)
{
    sampleRate = newSampleRate;
    // Gain changes glide over 30 ms, 1440 samples at 48 kHz. The reset comes first, then the
    // current values, so playback starts at the set gains without a ramp.
    inputGainRamp.reset (newSampleRate, 0.03);
    outputGainRamp.reset (newSampleRate, 0.03);
    inputGainRamp.setCurrentAndTargetValue (juce::Decibels::decibelsToGain (controls.inputGainDb()));
    outputGainRamp.setCurrentAndTargetValue (juce::Decibels::decibelsToGain (controls.outputGainDb()));

    testSound.prepare (newSampleRate);
    testSoundPlaying.store (false);
    testSoundBuffer.assign ((size_t) (4 * chunk), 0.0f);
}

void AudioRoad::startCut()
{
    outputCut.store (true);
    // With the fade already at zero, applyMuteFade clears from the first buffer instead of letting
    // a 10 ms fade-out be heard.
    muteFade = 0.0f;
}

void AudioRoad::interfaceLost (bool letRingOut)
{
    inputMute.store (true);
    if (letRingOut && ! outputCut.load())
    {
        // The restart is requested before the arming because the watchdog tests the arming first;
        // the other way round, a buffer in between could add to an earlier ring-out's counts.
        letRingRestart.store (true);
        letRingArmed.store (true);
    }
    else
    {
        letRingArmed.store (false);
        outputCut.store (true);
    }
}

int AudioRoad::rigLatencySamples() const
{
    return rig.latencySamples();
}

void AudioRoad::confirmSetup()
{
    temporaryMute = false;
    letRingArmed = false;
    inputMute = false;
    outputCut = false;
}

void AudioRoad::toggleOutputCut()
{
    const bool wasCut = outputCut.load();
    letRingArmed = false;
    outputCut = ! wasCut;
    if (wasCut)
        inputMute = false; // going live; cutting again leaves the input as it is
}

bool AudioRoad::startRequestedTestSound() noexcept
{
    // The exchange takes each request once. A request made while the sound plays starts it again
    // from the beginning.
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

bool AudioRoad::renderTestSound (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // A buffer longer than the render buffer keeps the live input, and the sound waits where it is.
    if (testSoundBuffer.size() < (size_t) numSamples)
        return false;
    testSound.render (testSoundBuffer.data(), numSamples);
    buffer.copyFrom (0, 0, testSoundBuffer.data(), numSamples);
    buffer.copyFrom (1, 0, testSoundBuffer.data(), numSamples);
    return true;
}

void AudioRoad::runLetRingWatchdog (int numSamples, float level) noexcept
{
    if (! letRingArmed.load (std::memory_order_relaxed))
        return;
    if (letRingRestart.exchange (false))
    {
        letRingElapsed = 0;
        letRingQuiet = 0;
    }
    letRingElapsed += numSamples;
    // One buffer at or above 0.0003 (about -70 dB) sets the quiet count back to zero, so only
    // unbroken quiet counts. At 48 kHz the cut needs more than 24000 quiet samples, 47 buffers of
    // 512, or more than 960000 samples in all, which ends a tail that never dies away.
    letRingQuiet = level < 0.0003f ? letRingQuiet + numSamples : 0;
    if (letRingQuiet > (std::int64_t) (0.5 * sampleRate) || letRingElapsed > (std::int64_t) (20.0 * sampleRate))
    {
        outputCut.store (true);
        letRingArmed.store (false);
    }
}

void AudioRoad::applyMuteFade (juce::AudioBuffer<float>& buffer, int numSamples, bool testSoundHeard) noexcept
{
    const bool muted = outputCut.load (std::memory_order_relaxed) || temporaryMute.load (std::memory_order_relaxed)
                    || (tuner.isOpen() && tuner.mutesOutput());
    const float target = muted && ! testSoundHeard ? 0.0f : 1.0f;
    if (target == 1.0f && muteFade == 1.0f)
        return;
    if (target == 0.0f && muteFade == 0.0f)
    {
        buffer.clear (0, 0, numSamples);
        buffer.clear (1, 0, numSamples);
        return;
    }
    // Steps per sample: at 48 kHz the fade opens over 14400 samples and closes over 480, quick to
    // silence and gentle to return.
    const float up = 1.0f / (0.3f * (float) sampleRate);
    const float down = 1.0f / (0.01f * (float) sampleRate);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    for (int i = 0; i < numSamples; ++i)
    {
        muteFade = rig::stepTowards (muteFade, target, up, down);
        // Squaring shapes the linear fade for the ear: halfway, 0.5 gives a gain of 0.25, about
        // -12 dB.
        const float gain = muteFade * muteFade;
        left[i] *= gain;
        right[i] *= gain;
    }
}

void AudioRoad::process (juce::AudioBuffer<float>& buffer, bool monoInput, const rig::ProcessInfo& info,
                         std::int64_t startedMicroseconds) noexcept
{
    const int n = buffer.getNumSamples();
    // Done before any metering, so the meters and the rig both see the one input in both channels.
    if ((monoInput || oneInput) && ! buffer.hasBeenCleared())
        buffer.copyFrom (1, 0, buffer, 0, 0, n);

    meters.measureRawInput (buffer, n);

    // The test sound is heard through any mute, so the player can check the output without playing.
    const bool testSoundHeard = startRequestedTestSound();
    // The order of the tests matters: a rendered test sound skips the input mute, which would wipe
    // it, while a buffer too long to render falls through and is still muted.
    if (! (testSoundHeard && renderTestSound (buffer, n)) && inputMute.load (std::memory_order_relaxed)
        && ! buffer.hasBeenCleared())
    {
        buffer.clear (0, 0, n);
        buffer.clear (1, 0, n);
    }

    inputGainRamp.setTargetValue (juce::Decibels::decibelsToGain (controls.inputGainDb()));
    outputGainRamp.setTargetValue (juce::Decibels::decibelsToGain (controls.outputGainDb()));
    applyRamp (inputGainRamp, buffer, n);

    meters.measureInput (buffer, n);

    rig.runSection (buffer, n, controls.controls(), info);

    applyRamp (outputGainRamp, buffer, n);

    externalFx.process (buffer);

    if (monoOutput.load (std::memory_order_relaxed))
    {
        // The sum is halved so that two equal channels keep their level: 0.6 and 0.2 give 0.4 on
        // both sides.
        buffer.addFrom (0, 0, buffer, 1, 0, n);
        buffer.applyGain (0, 0, n, 0.5f);
        buffer.copyFrom (1, 0, buffer, 0, 0, n);
    }

    for (int channel = 2; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, n);

    // Must precede the metering and the fade, so that a NaN or infinity from the rig or a plug-in
    // reaches neither the watchdog's level nor the device.
    rig::silenceNonFinite (buffer.getWritePointer (0), buffer.getWritePointer (1), n);
    // Measured before the mute fade, so the watchdog judges the rig's own tail, and a cut it makes
    // here starts fading in this same buffer.
    runLetRingWatchdog (n, meters.measureOutput (buffer, n));
    applyMuteFade (buffer, n, testSoundHeard);

    const double elapsed = (double) platform::elapsedSince (startedMicroseconds, platform::microsecondsNow()) * 1.0e-6;
    // Time spent over time available: 512 samples at 48 kHz last 10.67 ms, so 2.67 ms of work
    // reads as 0.25.
    meters.measureLoad (elapsed / ((double) n / sampleRate));
}
} // namespace tv
