/*
 * Plays a rhythmic pattern of panned echoes by reading one mono ring at several multiples of a
 * smoothed base delay. The tap at the pattern's full length goes through processRepeat and back
 * into the ring, while the sum of all taps, filtered separately for left and right, forms the wet
 * output. The heads of the voice are not used, so render handles firstBlock itself and jumps to
 * the delay after a reset.
 */
#include "rig/blocks/delay/PingPongDelay.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    using Pattern = PingPongDelay::Pattern;

    // In every row the last tap's time equals the pattern's length. Render finds the feedback
    // source by that match, so a row without such a tap would never repeat. Rows with fewer than
    // four taps leave the rest zeroed, and numTaps keeps them from being read.
    constexpr std::array<Pattern, 8> patternTable { {
        { 2.0f, 2, { { { 1.0f, -1.0f, 1.0f }, { 2.0f, 1.0f, 1.0f } } } },                                          // Ping-Pong
        { 3.0f, 3, { { { 1.0f, -1.0f, 1.0f }, { 2.0f, 0.0f, 0.9f }, { 3.0f, 1.0f, 0.8f } } } },                   // L-C-R
        { 2.0f, 3, { { { 2.0f / 3.0f, -1.0f, 1.0f }, { 4.0f / 3.0f, 1.0f, 0.9f }, { 2.0f, 0.0f, 0.8f } } } },     // Tercinas
        { 2.0f, 3, { { { 0.75f, -1.0f, 1.0f }, { 1.5f, 1.0f, 0.85f }, { 2.0f, 0.0f, 0.7f } } } },                 // Pontuado
        { 2.0f, 4, { { { 0.5f, -1.0f, 0.9f }, { 0.75f, 1.0f, 0.7f }, { 1.5f, -1.0f, 0.6f }, { 2.0f, 1.0f, 0.8f } } } }, // Galope
        { 4.0f, 4, { { { 1.0f, -1.0f, 1.0f }, { 2.0f, 1.0f, 0.8f }, { 3.0f, -0.5f, 0.6f }, { 4.0f, 0.5f, 0.45f } } } }, // Cascata
        { 2.0f, 3, { { { 1.0f, -1.0f, 1.0f }, { 1.25f, 1.0f, 0.6f }, { 2.0f, -1.0f, 0.7f } } } },                // Eco duplo
        { 2.0f, 4, { { { 0.5f, -1.0f, 0.8f }, { 1.0f, 1.0f, 0.8f }, { 1.5f, 1.0f, 0.6f }, { 2.0f, -1.0f, 0.6f } } } },  // Espelho
    } };
} // namespace

const std::array<PingPongDelay::Pattern, 8>& PingPongDelay::patterns()
{
    return patternTable;
}

void PingPongDelay::machineReset()
{
    for (auto* filter : { &tapLowPassL, &tapLowPassR, &tapHighPassL, &tapHighPassR })
        filter->reset();
}

void PingPongDelay::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;

    updateFilters();
    const float tapFilterControl = value (delayParam::filter);
    // Coefficients are recomputed only when the control moves. machinePrepare sets the stored
    // value to -1, outside the control's 0 to 100, so a new sample rate forces a fresh
    // calculation.
    if (tapFilterControl != lastTapFilterControl)
    {
        lastTapFilterControl = tapFilterControl;
        const auto corners = toneCorners (tapFilterControl / 100.0);
        const auto lowPass = cookbook::lowPass (rate, std::min (0.45 * rate, corners.lowPassHz), 0.6);
        const auto highPass = cookbook::highPass (rate, std::max (corners.highPassHz, 20.0), 0.6);
        tapLowPassL.setCoefficients (lowPass);
        tapLowPassR.setCoefficients (lowPass);
        tapHighPassL.setCoefficients (highPass);
        tapHighPassR.setCoefficients (highPass);
    }

    const auto& pattern = patterns()[(size_t) std::clamp ((int) std::lround (value (delayParam::pingPong::pattern)), 0, 7)];
    // The longest tap stays inside the ring.
    const double delay = std::min (clampedDelaySamples (syncedSeconds (info)), (maxSeconds() - 0.05) * rate / pattern.length);
    if (firstBlock)
    {
        smoothedDelay = delay;
        firstBlock = false;
    }
    const float feedback = value (delayParam::repeats) * 0.0102f;
    updateMixTarget();
    updateSineModulation();

    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;
    auto& voice = voices[0];

    for (int n = 0; n < numSamples; ++n)
    {
        const auto gains = mix.next();
        const float xL = left[n];
        const float xR = stereo ? right[n] : xL;

        // Moves 0.05 % of the remaining distance per sample, so a time change glides over a few
        // thousand samples instead of jumping.
        smoothedDelay += (delay - smoothedDelay) * 0.0005;
        const double m = sineOffset (0);

        float accL = 0.0f, accR = 0.0f, source = 0.0f;
        for (int t = 0; t < pattern.numTaps; ++t)
        {
            const auto& tap = pattern.taps[(size_t) t];
            const float v = voice.ring.read (std::max (tap.time * smoothedDelay + m, 2.0));
            if (tap.time >= pattern.length - 0.001f)
                source = v;
            // A tap keeps full level on its own side and fades only on the other: pan 0 gives 1
            // and 1, pan 0.5 gives 0.5 left and 1 right, pan -1 gives 1 and 0.
            accL += v * tap.gain * std::min (1.0f - tap.pan, 1.0f);
            accR += v * tap.gain * std::min (1.0f + tap.pan, 1.0f);
        }

        const float y = processRepeat (voice, source);
        // Written after all the taps have been read, so the repeat's filters, saturation and smear
        // colour only what circulates, not the taps heard in this pass.
        voice.ring.write ((xL + xR) * 0.5f + feedback * y);

        const float outL = tapHighPassL.process (tapLowPassL.process (accL));
        const float outR = tapHighPassR.process (tapLowPassR.process (accR));
        if (stereo)
        {
            left[n] = xL * gains.dry + outL * gains.wet;
            right[n] = xR * gains.dry + outR * gains.wet;
        }
        else
        {
            left[n] = xL * gains.dry + (outL + outR) * 0.5f * gains.wet;
        }
    }
}
} // namespace rig
