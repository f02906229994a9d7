#pragma once

namespace rig
{
/**
    The gain of a handover from one sound to the next: it falls to silence, the sound is exchanged at the silent
    sample, and it rises again, each way at a fixed step a sample, so that the exchange is never heard as a click.
    Only one sound runs at a time, so a handover costs no more than the sound it fades. Audio thread; allocates
    nothing.
*/
class HandoverGain
{
public:
    /** How long the gain takes to fall from whole to silent, or to rise back. */
    static constexpr double fadeSeconds = 0.010;

    /** The step a sample of a whole fade at `sampleRate`. */
    static float stepAt (double sampleRate) noexcept { return (float) (1.0 / (fadeSeconds * sampleRate)); }

    float value() const noexcept { return gain; }
    /** Jumps to `newGain`, for a moment when nothing is heard. */
    void set (float newGain) noexcept { gain = newGain; }

    /** How many samples the gain takes from where it stands to `target` at `step` a sample. */
    int samplesTo (float target, float step) const noexcept;

    /** Moves the gain towards `target` at `step` a sample over `length` samples of each channel from `start`,
        multiplying them by it: the ramp keeps its slope and ends on the sample that reaches the target, and the
        rest stands at the target (exact silence at 0). */
    void rampTo (float target, float step, float* const* channels, int numChannels, int start, int length) noexcept;

private:
    float gain = 1.0f;
};
} // namespace rig
