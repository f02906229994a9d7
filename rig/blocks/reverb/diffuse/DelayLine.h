#pragma once

#include "rig/blocks/reverb/diffuse/AllpassDiffuser.h"
#include "rig/blocks/reverb/diffuse/ModulatedDelay.h"
#include "rig/dsp/DirectFormBiquad.h"
#include "rig/dsp/HalfPowerPole.h"

#include <array>
#include <cstdint>

namespace Cloudseed
{
/**
    One line of the late network: a modulated delay, its own all-pass diffuser, a low and a high shelf and a
    one-pole low-pass, closed by a feedback path. The feedback passes through a ring of `feedbackSize`
    samples: what the line puts out in one call comes back as its input at the same place of the next call.
*/
class DelayLine
{
public:
    static constexpr int feedbackSize = 2048;
    static constexpr int maxBlock = 1024;

    /**
        A silent line whose feedback ring holds `heldSamples` zeros (see `ClearBuffers`), its delay ring
        `delayRingSize` samples long and each of its all-pass rings `allpassBufferSize`; `swingRoom` is the
        delay's and the stages' (see `ModulatedDelay` and `ModulatedAllpass`).
    */
    DelayLine (int sampleRate, int delayRingSize, int allpassBufferSize, int heldSamples, int swingRoom = 0);

    /** Reseeds the line's diffuser (see `AllpassDiffuser::SetSeed`). */
    void SetDiffuserSeed (std::int64_t seed, float crossSeed) noexcept;

    /**
        The first part of a call of `count` samples (at most `maxBlock`): feedback and `input` through the delay
        and the diffuser, adding the delayed signal to `late` unless the lines give their output after the
        filters (`SetPostOutput`). The owner then runs the shelves of every line at once (`RunShelves`) and
        calls `Return`.
    */
    void Feed (const float* input, float* late, int count) noexcept;
    /** The second part: the shelves of the first `lineCount` lines of `lines`, those switched on, over the `count`
        samples each line was fed, eight lines side by side. */
    static void RunShelves (DelayLine* lines, int lineCount, int count) noexcept;
    /** The last part: the low-pass, the feedback ring, and the finished signal into `late` if the lines give their
        output after the filters. */
    void Return (float* late, int count) noexcept;
    /** Moves the modulation on by `count` samples as processing silence would; the rings stay as they are. */
    void Skip (int count) noexcept;
    /** The longest time a sample takes through the delay and the diffuser, in samples. */
    int Reach() const noexcept;

    /**
        Zeroes every part's memory and fills the feedback ring with `heldSamples` zeros, the longest call the
        owner makes: calls up to that length then never run the ring dry, so the loop keeps one length.
    */
    void ClearBuffers (int heldSamples) noexcept;

    /** The delay's length and swing in samples and its modulation rate in cycles a sample. */
    void SetDelay (int samples, float swing, float cyclesPerSample) noexcept;
    /** Where the delay's modulation starts, in cycles. */
    void SetDelayPhase (float cycles) noexcept { delay.SetPhase (cycles); }
    /** The gain of what comes round the loop again. */
    void SetFeedback (float gain) noexcept { feedback = gain; }
    /** Whether the line gives its output after its diffuser and filters (else straight after the delay). */
    void SetPostOutput (bool after) noexcept { postOutput = after; }

    /** Switches the line's diffuser in or out; a diffuser switched either way starts from silence. */
    void EnableDiffuser (bool on) noexcept;
    void SetDiffuserStages (int used) noexcept { diffuser.SetStages (used); }
    void SetDiffuserDelay (int samples) noexcept { diffuser.SetDelay (samples); }
    void SetDiffuserFeedback (float gain) noexcept { diffuser.SetFeedback (gain); }
    void SetDiffuserInterpolation (bool enabled) noexcept { diffuser.SetInterpolation (enabled); }
    /** The diffuser's modulation depth in samples (none at 0) and rate in Hz. */
    void SetDiffuserModulation (float depthSamples, float hz) noexcept;

    /** The line's two shelves, each switched, tuned and set on its own. */
    enum class Shelf
    {
        Low,
        High
    };
    void EnableShelf (Shelf shelf, bool on) noexcept { shelfOf (shelf).on = on; }
    void SetShelfFrequency (Shelf shelf, float hz) noexcept;
    void SetShelfGain (Shelf shelf, float db) noexcept;
    void EnableLowPass (bool on) noexcept { lowPassOn = on; }
    void SetLowPassCutoff (float hz) noexcept { lowPass.setCutoff (hz); }

    /** The line's parts, for those who look at them. */
    const ModulatedDelay& Delay() const noexcept { return delay; }
    const AllpassDiffuser& Diffuser() const noexcept { return diffuser; }

private:
    // A shelf and the design it keeps, applied anew when either half changes.
    struct ShelfFilter
    {
        rig::DirectFormBiquad filter;
        float hz = 1000.0f;
        float db = 0.0f;
        bool on = false;
    };

    ShelfFilter& shelfOf (Shelf shelf) noexcept { return shelf == Shelf::Low ? lowShelf : highShelf; }
    void Design (Shelf shelf) noexcept;

    const int sampleRate;
    ModulatedDelay delay;
    AllpassDiffuser diffuser;
    ShelfFilter lowShelf, highShelf;
    rig::HalfPowerPole lowPass;

    float feedback = 0.0f;
    bool diffuserOn = false;
    bool lowPassOn = false;
    bool postOutput = true;

    std::array<float, feedbackSize> feedbackRing {};
    int feedbackRead = 0, feedbackWrite = 0, feedbackHeld = 0;
    std::array<float, maxBlock> work {};
};
} // namespace Cloudseed
