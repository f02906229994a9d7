/*
 * Holds the engine shared by the delays: delay heads, repeat filters, saturation, smear and sine
 * modulation, plus the render loop of SimpleDelay. A block first calls updateFilters and sets its
 * delay and mix targets; then, for each sample, a voice is read, processRepeat colours the result,
 * and input plus feedback is written to the ring. The filter positions of the parameter list are
 * shared with the tape controls. SimpleDelay lets a type change modulation, feedback, input and
 * wet signal through hooks, and skips the loop when silence would only produce silence.
 */
#include "rig/blocks/delay/TlDelay.h"

#include "rig/dsp/FastMath.h"
#include "rig/dsp/LinearFade.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    constexpr std::array<double, 4> smearMs { 3.1, 4.7, 7.3, 11.1 };

    // ln(cosh v) in single precision, the antiderivative of tanh; its far tails follow |v| - ln 2.
    inline float logCosh (float v) noexcept
    {
        // The far tail is needed because cosh overflows a float beyond about 89.
        return std::abs (v) > 15.0f ? std::abs (v) - 0.69314718f : std::log (std::cosh (v));
    }
} // namespace

//==============================================================================
void TlDelay::DelayVoice::reset()
{
    ring.clear();
    for (auto* filter : { &toneLowPass, &toneHighPass, &lowCut, &headBump, &tapeShelf })
        filter->reset();
    shaperState = 0.0f;
    for (auto& stage : smear)
        stage.clear();
    dynamicsEnvelope = 0.0f;
    crossfade = 1.0f;
}

void TlDelay::DelayVoice::jumpTo (double delay)
{
    current = target = tapeDelay = delay;
    crossfade = 1.0f;
}

// Tape follows each new time at once and lets read glide there. Otherwise a fade in progress is
// never interrupted; a newer time is picked up by the first block after it ends. Changes of one
// sample or less are ignored.
void TlDelay::DelayVoice::retarget (double delay)
{
    if (tapeMode)
        target = delay;
    else if (crossfade >= 1.0f && std::abs (delay - current) > 1.0)
    {
        target = delay;
        crossfade = 0.0f;
    }
}

float TlDelay::DelayVoice::read (double modulation)
{
    if (tapeMode)
    {
        tapeDelay += glideStep * (target - tapeDelay);
        return ring.read (std::max (tapeDelay + modulation, 2.0));
    }
    // The old and new positions are blended over 45 ms, so a time change does not bend the pitch.
    // The new position becomes current only when the fade is complete.
    if (crossfade < 1.0f)
    {
        moveFade (crossfade, 1.0f, crossfadeStep);
        const float a = ring.read (std::max (current + modulation, 2.0));
        const float b = ring.read (std::max (target + modulation, 2.0));
        if (crossfade >= 1.0f)
            current = target;
        const auto w = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * crossfade));
        return a * (1.0f - w) + b * w;
    }
    return ring.read (std::max (current + modulation, 2.0));
}

//==============================================================================
TlDelay::TlDelay (const BlockType& blockType) : FxBlock (blockType)
{
}

// The rate must be set first, since everything below depends on it. The stored filter values
// become -1, outside the range of their controls, so that the next updateFilters calculates the
// coefficients. machinePrepare runs before reset, which in turn calls machineReset.
void TlDelay::prepare (double sampleRate, int)
{
    rate = sampleRate;
    for (auto& voice : voices)
    {
        voice.glideStep = 1.0 - std::exp (-1.0 / (0.22 * rate));
        voice.crossfadeStep = (float) (1.0 / (0.045 * rate));
        voice.tapeMode = isTape();
        voice.ring.setSize (ringLength (maxSeconds() + 0.05, rate));
        for (auto& stage : voice.smear)
            stage.setSize (ringLength (0.02, rate));
        voice.reset();
    }
    for (size_t stage = 0; stage < smearDelays.size(); ++stage)
        smearDelays[stage] = std::max (2.0, smearMs[stage] * rate / 1000.0);

    oscillatorPhases = { 0.0, 0.25 };
    mix.prepare (rate, 0.03);
    lastFilterControl = lastLowCut = lastBias = -1.0f;
    firstBlock = true;
    machinePrepare();
    reset();
}

// Clears the sound but keeps the coefficients. With firstBlock set, the next block jumps straight
// to its delay instead of gliding or fading from the old one.
void TlDelay::reset()
{
    for (auto& voice : voices)
        voice.reset();
    machineReset();
    firstBlock = true;
}

// At 120 bpm a beat lasts 500 ms, which is then scaled by the chosen division. The floor of 20 bpm
// avoids a division by zero when the host reports no tempo, and limits a beat to 3 s.
double TlDelay::syncedSeconds (const ProcessInfo& info) const
{
    const int sync = (int) std::lround (value (delayParam::sync));
    const double ms = sync >= 1 ? 60000.0 / std::max (info.bpm, 20.0) * syncBeats[(size_t) std::min (sync, 5)]
                                : (double) value (delayParam::time);
    return ms / 1000.0;
}

double TlDelay::clampedDelaySamples (double seconds) const
{
    const double t = seconds < 0.03 ? 0.03 : std::min (seconds, maxSeconds());
    return t * rate;
}

void TlDelay::updateHeads (double delay0, double delay1)
{
    if (firstBlock)
    {
        voices[0].jumpTo (delay0);
        voices[1].jumpTo (delay1);
        firstBlock = false;
        return;
    }
    voices[0].retarget (delay0);
    voices[1].retarget (delay1);
}

// The three ranges meet without a jump: the low-pass falls from 20 kHz to 3.5 kHz at 0.5 and to
// 1.8 kHz at 0.65, then reopens to 5.5 kHz. Meanwhile the high-pass climbs from 20 to 80 Hz,
// holds, and ends at 400 Hz, so the top of the range sounds thin rather than dark.
TlDelay::ToneCorners TlDelay::toneCorners (double f)
{
    f = std::clamp (f, 0.0, 1.0);
    if (f < 0.5)
        return { 20000.0 * std::pow (0.175, 2.0 * f), 20.0 + 120.0 * f };
    if (f < 0.65)
        return { 3500.0 * std::pow (0.5142857142857142, (f - 0.5) / 0.15), 80.0 };
    const double u = (f - 0.65) / 0.35;
    return { 1800.0 * std::pow (3.0555555555555554, u), 80.0 * std::pow (5.0, u) };
}

void TlDelay::updateFilters()
{
    const bool tape = isTape();
    const float control = value (delayParam::filter);
    const float lowCutHz = highPassHz();
    const float bias = tape ? value (delayParam::bias) : 0.0f;

    // These per-sample settings are refreshed in every block, ahead of the early return, because a
    // change of smear alone does not alter any coefficient.
    repeat.tape = tape;
    repeat.lowCut = lowCutHz > 20.5f;
    repeat.smearGain = 0.68f * smearAmount();
    repeat.grit = value (delayParam::grit) / 100.0f;
    repeat.bias = value (delayParam::bias) / 100.0f;

    // In tape mode the bias shapes the low-pass and the shelf, so it takes part in the change test too.
    if (control == lastFilterControl && lowCutHz == lastLowCut && bias == lastBias && ! filterUpdateForced)
        return;
    lastFilterControl = control;
    lastLowCut = lowCutHz;
    lastBias = bias;
    filterUpdateForced = false;

    const double f = control / 100.0;
    double lowPassHz, highPassCorner;
    if (tape)
    {
        const double b = bias / 100.0;
        // Here the filter position holds the tape age: 0 gives 12 kHz and 100 gives 2.5 kHz. A
        // bias of 25 is neutral; above it the low-pass closes further, down to 0.325 of its corner
        // at 100, and below it the shelf lifts the highs.
        lowPassHz = 12000.0 * std::pow (5.0 / 24.0, f);
        if (b > 0.25)
            lowPassHz *= 1.0 - 0.9 * (b - 0.25);
        // The tone high-pass takes the same corner as the low cut, so above 20.5 Hz both act
        // together and the slope is steeper.
        highPassCorner = lowCutHz;

        const auto bump = cookbook::peak (rate, fastTape ? 200.0 : 100.0, 1.0, 2.0);
        const auto shelf = cookbook::highShelf (rate, std::min (4000.0, 0.49 * rate), 0.8, b < 0.25 ? (0.25 - b) * 14.0 : 0.0);
        for (auto& voice : voices)
        {
            voice.headBump.setCoefficients (bump);
            voice.tapeShelf.setCoefficients (shelf);
        }
    }
    else
    {
        const auto corners = toneCorners (f);
        lowPassHz = corners.lowPassHz;
        highPassCorner = corners.highPassHz;
    }

    const auto toneLow = cookbook::lowPass (rate, std::min (0.45 * rate, lowPassHz), 0.6);
    const auto toneHigh = cookbook::highPass (rate, std::max (highPassCorner, 20.0), 0.6);
    const auto cut = cookbook::highPass (rate, std::max ((double) lowCutHz, 20.0), 0.55);
    for (auto& voice : voices)
    {
        voice.toneLowPass.setCoefficients (toneLow);
        voice.toneHighPass.setCoefficients (toneHigh);
        voice.lowCut.setCoefficients (cut);
    }
}

float TlDelay::saturate (DelayVoice& voice, float y) const
{
    // First-order anti-aliased tanh: the slope of ln cosh between the previous and the new argument.
    const auto antiAliasedTanh = [&voice] (float u) {
        const float p = voice.shaperState;
        voice.shaperState = u;
        // For nearly equal arguments the quotient would divide one rounding error by another, so
        // tanh at the midpoint stands in for it.
        if (std::abs (u - p) < 1e-4f)
            return fastmath::tanh ((u + p) * 0.5f);
        return (logCosh (u) - logCosh (p)) / (u - p);
    };

    if (repeat.tape)
    {
        const float b = repeat.bias;
        const bool underBiased = b < 0.25f;
        // The drive is 1.2 at a bias of 25, 4.95 at 100 and 3.95 at 0. Dividing by it afterwards
        // keeps the gain of quiet signals near 1.1, while the small offset makes under-biased tape
        // clip unevenly.
        const float k = 1.2f + 5.0f * std::abs (b - 0.25f) + (underBiased ? 1.5f : 0.0f);
        const float u = k * y + (underBiased ? 0.04f : 0.0f);
        return 1.1f * antiAliasedTanh (u) / k;
    }

    const float a = repeat.grit;
    // Without grit quiet signals pass at unity, as 1.6 * 0.625 = 1, and loud ones level off near
    // 1.6. This ceiling keeps the loop bounded when full repeats give a feedback of 1.02.
    if (a <= 0.0f)
        return 1.6f * fastmath::tanh (0.625f * y);
    // Full grit gives a drive of 10: quiet signals gain about 3.2 times and the ceiling drops to
    // about 0.32.
    const float k = 1.0f + 9.0f * a * std::sqrt (a);
    return antiAliasedTanh (k * y) / std::sqrt (k);
}

float TlDelay::diffuse (DelayVoice& voice, float y) const
{
    const float g = repeat.smearGain;
    for (size_t stage = 0; stage < voice.smear.size(); ++stage)
        y = voice.smear[stage].allPass (y, smearDelays[stage], g);
    return y;
}

// The result is meant to be fed back, so each further pass filters and saturates the sound again.
// Filtering comes before saturation, which therefore reacts to the already darkened signal, and
// the smear spreads the finished repeat.
float TlDelay::processRepeat (DelayVoice& voice, float x)
{
    float y = voice.toneHighPass.process (voice.toneLowPass.process (x));
    if (repeat.lowCut)
        y = voice.lowCut.process (y);
    if (repeat.tape)
        y = voice.tapeShelf.process (voice.headBump.process (y));
    y = saturate (voice, y);
    if (repeat.smearGain > 0.0f)
        y = diffuse (voice, y);
    return y;
}

// True only if processing silence would leave this voice unchanged. Tape never qualifies, as its
// head may still glide. Smear and low cut count only while they are in use.
bool TlDelay::holdsNothing (const DelayVoice& voice) const noexcept
{
    if (voice.tapeMode || voice.crossfade < 1.0f || ! voice.ring.holdsOnlyZeros() || voice.shaperState != 0.0f
        || voice.dynamicsEnvelope != 0.0f || ! voice.toneLowPass.isAtRest() || ! voice.toneHighPass.isAtRest()
        || (repeat.lowCut && ! voice.lowCut.isAtRest()))
        return false;
    if (repeat.smearGain > 0.0f)
        for (const auto& stage : voice.smear)
            if (! stage.holdsOnlyZeros())
                return false;
    return true;
}

void TlDelay::updateMixTarget()
{
    mix.setTargetPercent (value (delayParam::mix));
}

void TlDelay::updateSineModulation()
{
    sineDepthSamples = value (delayParam::depth) / 100.0 * 0.0025 * rate;
    sinePhaseStep = value (delayParam::speed) / rate;
}

// Returns an offset in samples, at full depth up to 2.5 ms or 120 samples at 48 kHz, and advances
// the phase. Call it once per sample for a channel, or the speed changes.
double TlDelay::sineOffset (int channel)
{
    auto& phase = oscillatorPhases[(size_t) channel];
    const double offset = sineDepthSamples * (double) (float) std::sin (juce::MathConstants<double>::twoPi * phase);
    advanceSinePhase (channel);
    return offset;
}

void TlDelay::advanceSinePhase (int channel) noexcept
{
    auto& phase = oscillatorPhases[(size_t) channel];
    phase += sinePhaseStep;
    if (phase >= 1.0)
        phase -= 1.0;
}

//==============================================================================
void SimpleDelay::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;

    updateFilters();
    // The time scale is applied before the limits, so a halved tape time still respects the 30 ms
    // minimum.
    const double delay = clampedDelaySamples (syncedSeconds (info) * timeScale());
    updateHeads (delay, delay);
    const float feedback = value (delayParam::repeats) * 0.0102f;
    updateMixTarget();

    updateSineModulation();
    prepareBlock (numSamples);

    const int numChannels = stereo ? 2 : 1;
    std::array<float*, 2> channels { buffer.getWritePointer (0), stereo ? buffer.getWritePointer (1) : nullptr };
    // Checked after the mix target and prepareBlock, so that a control moved in this block already
    // counts.
    if (restsThisBlock (channels, numChannels, numSamples))
    {
        restBlock (channels, numChannels, numSamples);
        return;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        const auto gains = mix.next();
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& voice = voices[(size_t) ch];
            float& sample = channels[(size_t) ch][n];
            const float x = sample;
            // Channels run in ascending order within each sample, which the tape's modulation
            // needs. The voice is read before it is written, and shapeInput runs once per sample
            // because it may keep state.
            const double m = modulation (ch);
            const float y = processRepeat (voice, voice.read (m));
            const float g = feedbackGain (voice, y, feedback);
            const float shaped = shapeInput (ch, x);
            voice.ring.write (g * y + shaped);
            const float extra = wetExtra (ch, shaped);
            sample = x * gains.dry + (y + extra) * gains.wet;
        }
    }
}

bool SimpleDelay::restsThisBlock (const std::array<float*, 2>& channels, int numChannels, int numSamples) const noexcept
{
    // A moving mix must go through the loop, since its gains differ from sample to sample.
    if (! hooksRestOnSilence() || mix.isMoving())
        return false;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (! holdsNothing (voices[(size_t) ch]))
            return false;
        const auto range = juce::FloatVectorOperations::findMinAndMax (channels[(size_t) ch], numSamples);
        if (range.getStart() != 0.0f || range.getEnd() != 0.0f)
            return false;
    }
    return true;
}

// What the per-sample loop does with silence in and nothing held: every read, repeat and write is zero, so the
// output is the dry silence at the settled gains (summed as the loop sums it, with a zero repeat), the rings take
// zeros where they hold zeros, and of the modulation only the phases move, step by step as the loop moves them.
void SimpleDelay::restBlock (const std::array<float*, 2>& channels, int numChannels, int numSamples) noexcept
{
    // One call is enough for the whole block, because restsThisBlock has ruled out a moving mix.
    const auto gains = mix.next();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* const samples = channels[(size_t) ch];
        for (int n = 0; n < numSamples; ++n)
            samples[n] = samples[n] * gains.dry + 0.0f * gains.wet;
        voices[(size_t) ch].ring.skipZeros (numSamples);
        // Without depth the loop leaves the phases alone as well, so both routes end in the same
        // state.
        if (sineDepthSamples > 0.0)
            for (int n = 0; n < numSamples; ++n)
                advanceSinePhase (ch);
    }
}

double SimpleDelay::modulation (int channel)
{
    return sineDepthSamples > 0.0 ? sineOffset (channel) : 0.0;
}

float SimpleDelay::feedbackGain (DelayVoice&, float, float feedback)
{
    return feedback;
}

float SimpleDelay::shapeInput (int, float x)
{
    return x;
}

float SimpleDelay::wetExtra (int, float)
{
    return 0.0f;
}
} // namespace rig
