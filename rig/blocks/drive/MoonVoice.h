#pragma once

#include "rig/dsp/OnePole.h"

#include <array>
#include <cmath>

namespace rig
{
/**
    A mid-forward overdrive voice, run at the oversampled rate: only what lies above a split frequency is
    driven into a tanh clip, then the whole clean input is added back, so the lows stay full and the mids
    and highs carry the grit, as in the classic green screamers. A tone control lifts the clipped top and
    a 7.5 kHz pole softens it. Shared by "od_moonshine" and the blue channel of "od_protein".
*/
class MoonVoice
{
public:
    /** Rate-bound coefficients, with the frequency above which the voice clips. */
    void setup (double oversampledRate, double clipSplitHz);
    void clear() noexcept;

    /**
        The controls: a 0..10 drive knob scaled by `driveScale`, the clip ceiling, a 0..10 tone knob and the
        output level.
    */
    void setControls (float driveKnob, float driveScale, float ceiling, float toneKnob, float level) noexcept;

    /** Replaces each sample x of one channel by `dry` x + `wet` x the voice's output for x. */
    void process (int channel, float* samples, int numSamples, float dry, float wet) noexcept;

private:
    struct Channel
    {
        OnePole clipSplit, toneSplit, smoothing;
    };

    std::array<Channel, 2> channels;
    float driveGain = 10.0f;
    float clipCeiling = 0.6f;
    float driveOverCeiling = 10.0f / 0.6f;
    float toneGain = 1.25f * 0.5f + 0.15f;
    float outputLevel = 1.0f;
};
} // namespace rig
