#include "rig/blocks/pitch/engine/LaneTrig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
using rig::dsp::Floats;
constexpr int width = rig::dsp::lanes;

/** Runs `fast` over `inputs` a vector at a time and returns the largest difference from `exact`, lane by lane. */
template <typename Fast, typename Exact>
double largestError (const std::vector<std::pair<float, float>>& inputs, Fast fast, Exact exact)
{
    double worst = 0.0;
    for (size_t start = 0; start + width <= inputs.size(); start += width)
    {
        Floats a {}, b {};
        for (int i = 0; i < width; ++i)
        {
            a[i] = inputs[start + (size_t) i].first;
            b[i] = inputs[start + (size_t) i].second;
        }
        const Floats out = fast (a, b);
        for (int i = 0; i < width; ++i)
            worst = std::max (worst, std::abs ((double) out[i] - (double) exact (a[i], b[i])));
    }
    return worst;
}
} // namespace

// Points all round the circle, from a millionth to a thousand from the origin: within 5e-7 radians of the
// library's atan2, two float steps at pi, a tenth of a millionth of a cycle of any oscillator's phase.
TEST (LaneTrig, Atan2WithinAFewFloatStepsOfTheLibrary)
{
    std::vector<std::pair<float, float>> points;
    for (double radius = 1e-6; radius < 1e3; radius *= 3.7)
        for (int k = 0; k < 100000; ++k)
        {
            const double angle = -M_PI + 2.0 * M_PI * (k + 0.5) / 100000.0;
            points.emplace_back ((float) (radius * std::sin (angle)), (float) (radius * std::cos (angle)));
        }
    EXPECT_LT (largestError (points, [] (Floats y, Floats x) { return rig::laneAtan2 (y, x); },
                             [] (float y, float x) { return std::atan2 (y, x); }),
               5e-7);
}

// On the axes and at the origin, signed zeros included, the result is the library's to the bit: a band at rest
// or on its first sample measures the same phase step as with the library.
TEST (LaneTrig, Atan2OnTheAxesIsExact)
{
    const float zero = 0.0f, one = 1.0f;
    std::vector<std::pair<float, float>> points;
    for (const float y : { zero, -zero, one, -one })
        for (const float x : { zero, -zero, one, -one })
            points.emplace_back (y, x);
    while (points.size() % width != 0)
        points.emplace_back (zero, zero);
    for (size_t start = 0; start < points.size(); start += width)
    {
        Floats y {}, x {};
        for (int i = 0; i < width; ++i)
        {
            y[i] = points[start + (size_t) i].first;
            x[i] = points[start + (size_t) i].second;
        }
        const Floats out = rig::laneAtan2 (y, x);
        for (int i = 0; i < width; ++i)
            EXPECT_EQ (out[i], std::atan2 (y[i], x[i])) << y[i] << ", " << x[i];
    }
}

// Phases over two turns either way, as an oscillator's stay within one: within 3e-7 of the library's cosine,
// some 130 dB below the oscillator's level.
TEST (LaneTrig, CosineWithinAFewFloatStepsOfTheLibrary)
{
    std::vector<std::pair<float, float>> phases;
    for (int k = 0; k < 1000000; ++k)
        phases.emplace_back ((float) (-4.0 * M_PI + 8.0 * M_PI * (k + 0.5) / 1000000.0), 0.0f);
    EXPECT_LT (largestError (phases, [] (Floats phase, Floats) { return rig::laneCos (phase); },
                             [] (float phase, float) { return std::cos (phase); }),
               3e-7);
}
