#include "rig/dsp/Lfo.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace rig
{
namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    // Rises from -1 to 1 over the first 94 % of the cycle, then falls back along a half cosine so the
    // reset has no click.
    double rampUpAt (double phase)
    {
        if (phase < 0.94)
            return 2.0 * phase / 0.94 - 1.0;
        return 1.0 - 2.0 * (0.5 - 0.5 * std::cos (pi * (phase - 0.94) / 0.06));
    }
} // namespace

double Lfo::valueAt (int shape, double at) const noexcept
{
    switch (shape)
    {
        case triangle: return at < 0.5 ? 4.0 * at - 1.0 : 3.0 - 4.0 * at;
        case softSquare: return std::tanh (6.0 * std::sin (twoPi * at)) * 1.0035;
        case rampUp: return rampUpAt (at);
        case rampDown: return -rampUpAt (at);
        case lumps:
        {
            const double s = std::abs (std::sin (twoPi * at));
            return at < 0.5 ? 2.0 * s - 1.0 : 1.2 * s - 0.6;
        }
        case smoothRandom: return previousRandom + (currentRandom - previousRandom) * (0.5 - 0.5 * std::cos (pi * at));
        default: return std::sin (twoPi * at);
    }
}

float Lfo::next (int shape) noexcept
{
    // Evaluated before the wrap below moves the random segment on, so the curve ends one segment exactly
    // where the next begins.
    const auto value = (float) valueAt (shape, phaseCycles);

    phaseCycles += increment;
    if (phaseCycles >= 1.0)
    {
        phaseCycles -= 1.0;
        previousRandom = currentRandom;
        currentRandom = random.next();
    }
    return value;
}
} // namespace rig
