/*
 * Multiplies audio by a gain that moves towards a target at a fixed slope. One function turns the
 * remaining distance into a sample count; the other uses it to split a span into a moving part and
 * a resting part. The gain carries over between calls, so a fade may run across several buffers.
 */
#include "rig/dsp/HandoverGain.h"

#include "rig/dsp/LinearFade.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace rig
{
int HandoverGain::samplesTo (float target, float step) const noexcept
{
    // Rounded up so that a last partial step still gets a sample: a distance of 1 at a step of 0.3
    // takes 4. The step must be above zero.
    return (int) std::ceil (std::abs (target - gain) / step);
}

void HandoverGain::rampTo (float target, float step, float* const* channels, int numChannels, int start,
                           int length) noexcept
{
    if (length <= 0)
        return;
    if (gain == target)
    {
        if (target == 0.0f)
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::clear (channels[ch] + start, length);
        return;
    }
    const float from = gain;
    const int rampLength = std::min (length, samplesTo (target, step));
    const float travel = step * (float) rampLength;
    // Stopping at the target absorbs that rounding: from 1 to 0, four steps of 0.3 travel 1.2 but
    // land exactly on 0, which the equality tests here need.
    gain = stepTowards (from, target, travel, travel);

    // The gain at each sample as juce::AudioBuffer::applyGainRamp gives it: `from` on the first, one increment short
    // of the new gain on the last.
    const float increment = (gain - from) / (float) rampLength;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* samples = channels[ch] + start;
        float g = from;
        for (int i = 0; i < rampLength; ++i)
        {
            samples[i] *= g;
            g += increment;
        }
    }
    if (gain == 0.0f)
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::clear (channels[ch] + start + rampLength, length - rampLength);
}
} // namespace rig
