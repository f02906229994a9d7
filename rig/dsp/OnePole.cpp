#include "rig/dsp/OnePole.h"

#include <cmath>

namespace rig
{
HalfPowerPole::HalfPowerPole (float rate, float hz) : sampleRate (rate)
{
    setCutoff (hz);
}

void HalfPowerPole::setCutoff (float hz)
{
    if (hz >= 0.5f * sampleRate)
        hz = 0.499f * sampleRate;
    cutoffHz = hz;
    const double c = std::cos (2.0 * 3.14159265358979323846 * hz / sampleRate);
    const double pole = 2.0 - c - std::sqrt ((2.0 - c) * (2.0 - c) - 1.0);
    a1 = (float) pole;
    b0 = (float) (1.0 - pole);
}

// The silence tests compare magnitudes: a large negative memory must decay like a positive one rather than
// snap to zero the moment the input turns silent.
void HalfPowerPole::lowPass (float* samples, int count) noexcept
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

void HalfPowerPole::highPass (float* samples, int count) noexcept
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
} // namespace rig
