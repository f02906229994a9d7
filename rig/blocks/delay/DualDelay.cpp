/*
 * Runs two delay lines on the mono sum of the input, using voices[0] and voices[1] as the two
 * lines instead of as stereo channels. Each block first refreshes the filters, both delay times,
 * the feedback gains and the modulation, then the sample loop reads, processes and writes each
 * line in turn. In series the second line also records the first line's repeat.
 */
#include "rig/blocks/delay/DualDelay.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    // "ratio" choices "1/8" .. "7/1".
    constexpr std::array<double, 17> ratioValue { 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 3.0 / 8, 1.0 / 2,
                                                  2.0 / 3, 3.0 / 4, 1.0,     4.0 / 3, 3.0 / 2, 2.0,
                                                  3.0,     4.0,     5.0,     6.0,     7.0 };
} // namespace

void DualDelay::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;

    updateFilters();
    const double delay1 = clampedDelaySamples (syncedSeconds (info));
    const auto ratio = ratioValue[(size_t) std::clamp ((int) std::lround (value (delayParam::dual::ratio)), 0, 16)];
    // The second time is limited on its own, after the ratio: 400 ms at 3/2 gives 600 ms, but 60
    // ms at 1/8 would be 7.5 ms and is raised to 30 ms.
    const double delay2 = std::clamp (ratio * delay1, 0.03 * rate, maxSeconds() * rate);
    updateHeads (delay1, delay2);

    const float feedback1 = value (delayParam::repeats) * 0.0102f;
    const float feedback2 = value (delayParam::dual::repeats2Tracks) > 0.5f ? feedback1 : value (delayParam::dual::repeats2) * 0.0102f;
    const float level2 = value (delayParam::dual::mix2Tracks) > 0.5f ? 1.0f : value (delayParam::dual::mix2) * 0.0133f;
    const bool series = std::lround (value (delayParam::dual::config)) == 0;
    updateMixTarget();
    updateSineModulation();

    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;
    auto& line1 = voices[0];
    auto& line2 = voices[1];

    for (int n = 0; n < numSamples; ++n)
    {
        const auto gains = mix.next();
        const float xL = left[n];
        const float xR = stereo ? right[n] : xL;
        const float in = (xL + xR) * 0.5f;
        // Taken once per sample and shared by both lines, because each call also advances the
        // oscillator phase.
        const double m = sineOffset (0);

        // Opposite modulation signs make the two lines drift against each other.
        const float y1 = processRepeat (line1, line1.read (m));
        line1.ring.write (in + feedback1 * y1);
        const float y2 = processRepeat (line2, line2.read (-m));
        line2.ring.write (in + feedback2 * y2 + (series ? y1 : 0.0f));

        // Only stereo in parallel separates the lines, first left and second right. Series and
        // mono place the sum of both in every output channel.
        if (stereo && ! series)
        {
            left[n] = xL * gains.dry + y1 * gains.wet;
            right[n] = xR * gains.dry + level2 * y2 * gains.wet;
        }
        else
        {
            const float wet = (y1 + level2 * y2) * gains.wet;
            left[n] = xL * gains.dry + wet;
            if (stereo)
                right[n] = xR * gains.dry + wet;
        }
    }
}
} // namespace rig
