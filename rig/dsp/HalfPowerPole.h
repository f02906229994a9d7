#pragma once

#include <cmath>

namespace rig
{
/**
    A one-pole whose cutoff is its half-power point: the pole placed from the cutoff's cosine, p = 2 - c -
    sqrt((2 - c)^2 - 1), run as y = (1 - p) x + p y. It rounds otherwise than `OnePole`, and the diffuse reverb's
    high cut, low cut and late-line damping were voiced on it. A cutoff at or above half the rate is held at
    0.499 x rate. Inline, so that it is built for the vector unit of the blocks that use it. Audio thread for
    processing; allocates nothing.
*/
class HalfPowerPole
{
public:
    explicit HalfPowerPole (float rate = 48000.0f, float hz = 1000.0f) : sampleRate (rate) { setCutoff (hz); }

    /** Sets the cutoff; one at or above half the rate becomes (and is kept as) 0.499 x rate. */
    void setCutoff (float hz)
    {
        if (hz >= 0.5f * sampleRate)
            hz = 0.499f * sampleRate;
        cutoffHz = hz;
        const double c = std::cos (2.0 * 3.14159265358979323846 * hz / sampleRate);
        const double pole = 2.0 - c - std::sqrt ((2.0 - c) * (2.0 - c) - 1.0);
        a1 = (float) pole;
        b0 = (float) (1.0 - pole);
    }
    float cutoff() const noexcept { return cutoffHz; }
    /** Zeroes the filter's memory. */
    void reset() noexcept { state = 0.0f; }

    /** Low-passes in place. A silent input with the memory nearly spent settles exactly on zero; a large memory,
        negative too, decays as a faded-out input leaves it rather than snapping to zero. */
    void lowPass (float* samples, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const float x = samples[i];
            if (x == 0.0f && std::abs (state) < 1e-7f)
                state = 0.0f;
            else
                state = b0 * x + a1 * state;
            samples[i] = state;
        }
    }
    /** High-passes in place, as what the low-pass leaves out; a silent input with the low band nearly spent gives
        exact zeros. */
    void highPass (float* samples, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const float x = samples[i];
            if (x == 0.0f && std::abs (state) < 1e-6f)
            {
                samples[i] = 0.0f;
                continue;
            }
            state = a1 * state + b0 * x;
            samples[i] = x - state;
        }
    }

private:
    float sampleRate;
    float cutoffHz = 0.0f;
    float b0 = 1.0f, a1 = 0.0f;
    float state = 0.0f;
};
} // namespace rig
