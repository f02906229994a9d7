#include "rig/blocks/eq/GraphicDesign.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    constexpr int passes = 3;
    constexpr double ridge = 1e-6;
    constexpr double tiny = 1e-12;
    // Below 1 dB a band's response per dB would be too small to rank it: it is measured at 6 dB instead.
    constexpr double smallGainDb = 1.0, prototypeForSmallGainDb = 6.0;

    // A matching point, with the cosines its responses are evaluated from.
    struct Point
    {
        double target, cosW, cos2W;
    };

    // A peaking filter's unnormalised coefficients; its a1 equals b1.
    struct Peak
    {
        double b0, b1, b2, a0, a2;
    };

    Peak peakAt (double sampleRate, double frequency, double q, double gainDb)
    {
        const double w = juce::MathConstants<double>::twoPi * std::max (frequency, 1.0) / sampleRate;
        const double a = std::pow (10.0, gainDb / 40.0);
        const double alpha = std::sin (w) / (2.0 * q);
        return { 1.0 + alpha * a, -2.0 * std::cos (w), 1.0 - alpha * a, 1.0 + alpha / a, 1.0 - alpha / a };
    }

    // |c0 + c1 z^-1 + c2 z^-2|^2 on the unit circle, for real coefficients.
    double squaredMagnitude (double c0, double c1, double c2, const Point& p)
    {
        return c0 * c0 + c1 * c1 + c2 * c2 + 2.0 * (c0 * c1 + c1 * c2) * p.cosW + 2.0 * c0 * c2 * p.cos2W;
    }

    // The design evaluates hundreds of responses per slider move on the audio thread: the squared
    // magnitudes from two cosines per point cost a fraction of complex arithmetic and agree to rounding.
    double magnitudeAt (const Peak& f, const Point& p)
    {
        const double numerator = std::max (squaredMagnitude (f.b0, f.b1, f.b2, p), 0.0);
        return std::sqrt (numerator / squaredMagnitude (f.a0, f.b1, f.a2, p));
    }

    Point pointAt (double frequency, double target, double sampleRate)
    {
        const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        return { target, std::cos (w), std::cos (2.0 * w) };
    }
} // namespace

GraphicDesign designGraphicGains (const GraphicLayout& layout, const std::array<float, GraphicDesign::maxBands>& sliders,
                                  double sampleRate) noexcept
{
    constexpr int maxBands = GraphicDesign::maxBands;
    const int numBands = std::min ((int) layout.bands.size(), maxBands);
    const auto usable = [&] (int band) { return bandIsUsable (layout.bands[(size_t) band], sampleRate); };

    GraphicDesign design;
    std::array<Point, GraphicDesign::maxPoints> points {};
    for (int i = 0; i < numBands; ++i)
    {
        if (! usable (i))
            continue;
        const double f = layout.bands[(size_t) i];
        points[(size_t) design.points++] = pointAt (f, sliders[(size_t) i], sampleRate);
        if (i + 1 < numBands && usable (i + 1))
            points[(size_t) design.points++] = pointAt (std::sqrt (f * layout.bands[(size_t) i + 1]),
                                                        (sliders[(size_t) i] + sliders[(size_t) i + 1]) * 0.5, sampleRate);
    }
    while (design.activeBands < numBands && usable (design.activeBands))
        ++design.activeBands;

    const int nb = design.activeBands, numPoints = design.points;
    if (nb == 0)
        return design;

    auto& x = design.gains;
    std::copy (sliders.begin(), sliders.begin() + nb, x.begin());
    const double limit = 2.0 * layout.range;

    for (int pass = 0; pass < passes; ++pass)
    {
        // Each band's response at every point, in dB per dB of its gain, measured at its present gain.
        std::array<std::array<double, GraphicDesign::maxPoints>, maxBands> response {};
        for (int b = 0; b < nb; ++b)
        {
            const double prototype = std::abs (x[(size_t) b]) < smallGainDb ? prototypeForSmallGainDb : (double) x[(size_t) b];
            const auto filter = peakAt (sampleRate, layout.bands[(size_t) b], layout.q, prototype);
            for (int p = 0; p < numPoints; ++p)
                response[(size_t) b][(size_t) p] = 20.0 * std::log10 (magnitudeAt (filter, points[(size_t) p]) + tiny) / prototype;
        }

        // Least squares through the normal equations, with a small ridge against near-singular layouts.
        std::array<std::array<double, maxBands>, maxBands> a {};
        std::array<double, maxBands> y {};
        for (int r = 0; r < nb; ++r)
        {
            for (int c = 0; c < nb; ++c)
                for (int p = 0; p < numPoints; ++p)
                    a[(size_t) r][(size_t) c] += response[(size_t) r][(size_t) p] * response[(size_t) c][(size_t) p];
            a[(size_t) r][(size_t) r] += ridge;
            for (int p = 0; p < numPoints; ++p)
                y[(size_t) r] += response[(size_t) r][(size_t) p] * points[(size_t) p].target;
        }

        // Gauss-Jordan elimination with partial pivoting.
        for (int k = 0; k < nb; ++k)
        {
            int pivot = k;
            for (int r = k + 1; r < nb; ++r)
                if (std::abs (a[(size_t) r][(size_t) k]) > std::abs (a[(size_t) pivot][(size_t) k]))
                    pivot = r;
            std::swap (a[(size_t) k], a[(size_t) pivot]);
            std::swap (y[(size_t) k], y[(size_t) pivot]);
            const double akk = a[(size_t) k][(size_t) k];
            if (std::abs (akk) < tiny)
                continue;
            for (int r = 0; r < nb; ++r)
            {
                if (r == k)
                    continue;
                const double factor = -a[(size_t) r][(size_t) k] / akk;
                for (int c = 0; c < nb; ++c)
                    a[(size_t) r][(size_t) c] += factor * a[(size_t) k][(size_t) c];
                y[(size_t) r] += factor * y[(size_t) k];
            }
        }

        for (int r = 0; r < nb; ++r)
        {
            const double arr = a[(size_t) r][(size_t) r];
            const double solved = std::abs (arr) > tiny ? y[(size_t) r] / arr : 0.0;
            x[(size_t) r] = (float) std::clamp (solved, -limit, limit);
        }
    }
    return design;
}
} // namespace rig
