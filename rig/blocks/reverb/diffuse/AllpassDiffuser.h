#pragma once

#include "rig/blocks/reverb/diffuse/ModulatedAllpass.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Cloudseed
{
/**
    Up to twelve `ModulatedAllpass` stages in series, their delays, modulation depths, rates and starting
    phases drawn from a seeded sequence: stage i's delay lies between a tenth of the diffuser delay and the
    whole of it.
*/
class AllpassDiffuser
{
public:
    static constexpr int maxStages = 12;

    /** `stageBufferSize` is each stage's ring, at least 19200 samples; `swingRoom` the stages' (see
        `ModulatedAllpass`). */
    explicit AllpassDiffuser (int sampleRate = 48000, int stageBufferSize = ModulatedAllpass::minBufferSize,
                              int swingRoom = 0);

    /**
        Draws the stages' seed values and starting phases from `seed` blended with its complement by
        `crossSeed`, then applies the delay, modulation depth and rate anew.
    */
    void SetSeed (std::int64_t seed, float crossSeed) noexcept;
    /** Modulation rate around which each stage's own rate lies, in Hz. */
    void SetModRate (float hz) noexcept;
    /** Modulation depth around which each stage's own depth lies, in samples, and whether stages modulate. */
    void SetModAmount (float depthSamples, bool enabled) noexcept;
    /** Feedback of every stage. */
    void SetFeedback (float gain) noexcept;
    /** Interpolated reading in every stage. */
    void SetInterpolation (bool enabled) noexcept;

    /** Runs `in` through the used stages into `out` (the two may be the same array). */
    void Process (const float* in, float* out, int count) noexcept;
    /** Moves the used stages' modulation on by `count` samples as processing silence would (see
        `ModulatedAllpass::Skip`). */
    void Skip (int count) noexcept;
    /** The longest time a sample takes through the used stages, in samples. */
    int Reach() const noexcept;
    /** Zeroes every stage's ring. */
    void ClearBuffers() noexcept;

    /** Diffuser delay in samples, spread over the stages at once. */
    void SetDelay (int samples) noexcept
    {
        delay = samples;
        Update();
    }
    /** Used stages; fewer than 1 act as 1, more than 12 as 12. */
    void SetStages (int used) noexcept { stages = used; }

    const ModulatedAllpass& Stage (int index) const { return stageList[(std::size_t) index]; }
    std::int64_t Seed() const noexcept { return seed; }
    float CrossSeed() const noexcept { return crossSeed; }

private:
    // Spreads the diffuser delay over the stages.
    void Update() noexcept;
    // Whether the used stages all modulate and start an update together, so their reads can be placed at once.
    bool InStep (int used) const noexcept;
    // `Process` for stages in step, on a whole number of updates.
    void ProcessInStep (const float* in, float* out, int count, int used) noexcept;

    // Twelve values each for the delays, the depths and the rates, then twelve starting phases.
    static constexpr int seedCount = 4 * maxStages;

    int sampleRate;
    int delay = 100;
    int stages = 1;
    std::vector<ModulatedAllpass> stageList;
    std::int64_t seed = 23456;
    float crossSeed = 0.0f;
    std::array<float, seedCount> seedValues {};
    float modRateHz = 0.0f;
    float modDepthSamples = 0.0f;
    bool modulationEnabled = true;
};
} // namespace Cloudseed
