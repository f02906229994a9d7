#pragma once

#include "rig/blocks/drive/DriveShaping.h"

#include <array>

namespace rig
{
/**
    A transparent overdrive voice, run at the oversampled rate: the presence region is lifted before a
    gentle soft clip, so the pick attack breaks up first and the lows stay clean and tight; a tilt tone and
    two one-pole high cuts smooth the top. Shared by "od_glory" and the first channel of "od_wanderer".
*/
class GloryVoice
{
public:
    /** Rate-bound coefficients; also puts the high cuts back at 6000 and 8400 Hz. */
    void setup (double oversampledRate);
    void clear() noexcept;

    /** The voice's controls as 0..10 knobs; `highGain` is the extra-gain switch. */
    void setControls (float volumeKnob, float driveKnob, float toneKnob, bool highGain) noexcept;
    /** Moves the two high cuts to `hz` and 1.4 x `hz`, designing them only when `hz` changed. */
    void selectHighCut (float hz) noexcept;

    void process (int channel, float* samples, int numSamples) noexcept;

private:
    struct Channel
    {
        OnePole presenceSplit, clipSmoothing, highCut1, highCut2, inputHighPass, toneSplit;
    };

    std::array<Channel, 2> channels;
    float driveGain = 1.0f;
    TiltTone tilt;
    float outputLevel = 1.0f;
    float highCutHz = 0.0f;
    double rate = 192000.0;
};
} // namespace rig
