/*
 * Plays the recorded signal backwards in windowed segments as long as the delay time. One position
 * counter, shared by both channels, drives two overlapping read heads, and each channel keeps its
 * own ring and filters. The windowed sum goes through processRepeat, whose result is both the wet
 * signal and the feedback.
 */
#include "rig/blocks/delay/ReverseDelay.h"

#include <algorithm>
#include <cmath>

namespace rig
{
void ReverseDelay::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;

    updateFilters();
    // Segments are at least 60 ms so the windows stay smooth even at fast synced divisions.
    const double segment = std::max (clampedDelaySamples (syncedSeconds (info)), 0.06 * rate);
    const float feedback = value (delayParam::repeats) * 0.0102f;
    updateMixTarget();

    const int numChannels = stereo ? 2 : 1;
    std::array<float*, 2> channels { buffer.getWritePointer (0), stereo ? buffer.getWritePointer (1) : nullptr };

    for (int n = 0; n < numSamples; ++n)
    {
        const auto gains = mix.next();

        position += 1.0;
        if (position >= segment)
            position -= segment;
        double other = position + segment * 0.5;
        if (other >= segment)
            other -= segment;

        // The read delay grows two samples per sample written, so each head moves backwards at normal speed.
        const double delayA = std::max (2.0 * position + 2.0, 2.0);
        // At position 100 the delay is 202 samples and at 101 it is 204; the ring has advanced by
        // one meanwhile, so the head has stepped back one sample.
        const double delayB = std::max (2.0 * other + 2.0, 2.0);
        // Half a segment apart, the two weights add up to 1. Each is zero where its head wraps,
        // which hides the jump back to the newest input.
        const auto weightA = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * position / segment));
        const auto weightB = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * other / segment));

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& voice = voices[(size_t) ch];
            float& sample = channels[(size_t) ch][n];
            const float x = sample;
            const float r = weightA * voice.ring.read (delayA) + weightB * voice.ring.read (delayB);
            const float y = processRepeat (voice, r);
            voice.ring.write (x + feedback * y);
            sample = x * gains.dry + y * gains.wet;
        }
    }
}
} // namespace rig
