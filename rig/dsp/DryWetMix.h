#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace rig
{
/**
    The delays' and reverbs' smoothed "mix": over the first three quarters of its travel the wet rises to
    full with the dry held at full, over the last quarter the dry falls to silence.
*/
class DryWetMix
{
public:
    struct Gains
    {
        float dry, wet;
    };

    /** Sets the ramp to `rampSeconds` at this rate and settles on the current target. */
    void prepare (double sampleRate, double rampSeconds) { smoothed.reset ((int) std::floor (rampSeconds * sampleRate)); }

    /** Ramps towards a "mix" value in percent. */
    void setTargetPercent (float percent) { smoothed.setTargetValue (percent / 100.0f); }

    /** Whether the gains are still on their way to the target; settled, `next` moves nothing. */
    bool isMoving() const noexcept { return smoothed.isSmoothing(); }

    /** The next sample's dry and wet gains. */
    Gains next() noexcept
    {
        const float q = std::clamp (smoothed.getNextValue(), 0.0f, 1.0f);
        return { q <= 0.75f ? 1.0f : 1.0f - 4.0f * (q - 0.75f), std::min (q / 0.75f, 1.0f) };
    }

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothed;
};
} // namespace rig
