#pragma once

#include "rig/blocks/reverb/diffuse/AllpassDiffuser.h"
#include "rig/blocks/reverb/diffuse/Biquad.h"
#include "rig/blocks/reverb/diffuse/ModulatedDelay.h"
#include "rig/blocks/reverb/diffuse/OnePole.h"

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
        The first half of a call of `count` samples (at most `maxBlock`): feedback and `input` through the delay
        and the diffuser into `Signal`, adding the delayed signal to `late` unless `postOutput` is set. The owner
        then runs the shelves of every line at once (`Biquad::ProcessCascades`) and calls `Return`.
    */
    void Feed (const float* input, float* late, int count) noexcept;
    /** The second half: the low-pass, the feedback ring, and the finished signal into `late` if `postOutput`. */
    void Return (float* late, int count) noexcept;
    /** Moves the modulation on by `count` samples as processing silence would; the rings stay as they are. */
    void Skip (int count) noexcept;
    /** The longest time a sample takes through the delay and the diffuser, in samples. */
    int Reach() const noexcept;
    /** The line's signal between `Feed` and `Return`. */
    float* Signal() noexcept { return work.data(); }

    /**
        Zeroes every part's memory and fills the feedback ring with `heldSamples` zeros, the longest call the
        owner makes: calls up to that length then never run the ring dry, so the loop keeps one length.
    */
    void ClearBuffers (int heldSamples) noexcept;

    ModulatedDelay delay;
    AllpassDiffuser diffuser;
    Biquad lowShelf, highShelf;
    OnePoleLowPass lowPass;

    float feedback = 0.0f;
    bool diffuserEnabled = false;
    bool lowShelfEnabled = false;
    bool highShelfEnabled = false;
    bool lowPassEnabled = false;
    bool postOutput = true;

private:
    std::array<float, feedbackSize> feedbackRing {};
    int feedbackRead = 0, feedbackWrite = 0, feedbackHeld = 0;
    std::array<float, maxBlock> work {};
};
} // namespace Cloudseed
