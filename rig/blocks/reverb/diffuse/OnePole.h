#pragma once

namespace Cloudseed
{
/**
    The coefficient rule the channel's one-pole filters share: a pole placed from the cutoff's cosine, with
    cutoffs at or above half the rate held just below it.
*/
class OnePole
{
public:
    explicit OnePole (float sampleRate = 48000.0f, float cutoffHz = 1000.0f);

    /** Sets the cutoff; one at or above half the rate becomes (and is kept as) 0.499 x rate. */
    void SetCutoff (float hz);
    float Cutoff() const noexcept { return cutoff; }
    /** Zeroes the filter's memory. */
    void ClearBuffers() noexcept { state = 0.0f; }

protected:
    float sampleRate;
    float cutoff = 0.0f;
    float b0 = 1.0f, a1 = 0.0f;
    float state = 0.0f;
};

/** The high cut and the late lines' damping. */
class OnePoleLowPass : public OnePole
{
public:
    using OnePole::OnePole;

    /** Filters in place. A silent input with the memory nearly spent settles exactly on zero. */
    void Process (float* samples, int count) noexcept;
};

/** The low cut: what its inner low-pass leaves out. */
class OnePoleHighPass : public OnePole
{
public:
    using OnePole::OnePole;

    /** Filters in place; a silent input with the low band nearly spent gives exact zeros. */
    void Process (float* samples, int count) noexcept;
};
} // namespace Cloudseed
