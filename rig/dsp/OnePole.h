#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace rig
{
/** Moves `state` one sample towards `target` with coefficient `c`: a one-pole follower whose pole changes freely. */
inline void follow (float& state, float target, float c) noexcept
{
    state = target + (state - target) * c;
}

/** One-pole low-pass s = (s - x)k + x; its high-pass output is what the low-pass leaves out. */
struct OnePole
{
    float k = 0.0f;
    float s = 0.0f;

    static float coefficient (double frequency, double sampleRate)
    {
        return (float) std::exp (-juce::MathConstants<double>::twoPi * frequency / sampleRate);
    }

    void setCutoff (double frequency, double sampleRate) { k = coefficient (frequency, sampleRate); }

    float lowPass (float x) noexcept
    {
        s = (s - x) * k + x;
        return s;
    }

    float highPass (float x) noexcept { return x - lowPass (x); }

    void reset() noexcept { s = 0.0f; }
};

/**
    A one-pole whose cutoff is its half-power point: the pole placed from the cutoff's cosine, p = 2 - c -
    sqrt((2 - c)^2 - 1), run as y = (1 - p) x + p y. It rounds otherwise than `OnePole`, and the diffuse reverb's
    high cut, low cut and late-line damping were voiced on it. A cutoff at or above half the rate is held at
    0.499 x rate. Audio thread for processing; allocates nothing.
*/
class HalfPowerPole
{
public:
    explicit HalfPowerPole (float sampleRate = 48000.0f, float cutoffHz = 1000.0f);

    /** Sets the cutoff; one at or above half the rate becomes (and is kept as) 0.499 x rate. */
    void setCutoff (float hz);
    float cutoff() const noexcept { return cutoffHz; }
    /** Zeroes the filter's memory. */
    void reset() noexcept { state = 0.0f; }

    /** Low-passes in place. A silent input with the memory nearly spent settles exactly on zero. */
    void lowPass (float* samples, int count) noexcept;
    /** High-passes in place, as what the low-pass leaves out; a silent input with the low band nearly spent gives
        exact zeros. */
    void highPass (float* samples, int count) noexcept;

private:
    float sampleRate;
    float cutoffHz = 0.0f;
    float b0 = 1.0f, a1 = 0.0f;
    float state = 0.0f;
};
} // namespace rig
