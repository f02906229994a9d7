#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace testing_support
{
inline constexpr double renderRate = 48000.0;

// A plucked low A: a decaying sine with a noisy attack, one second long, then silence.
inline float pluck (int sample)
{
    const double t = sample / renderRate;
    if (t >= 1.0)
        return 0.0f;
    const double attack = t < 0.005 ? std::sin (sample * 2.3) * 0.5 : 0.0;
    return (float) (0.3 * std::exp (-t / 0.25) * (std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t) + attack));
}

struct Render
{
    std::vector<float> left, right;

    float peak() const
    {
        float p = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
            p = std::max ({ p, std::abs (left[i]), std::abs (right[i]) });
        return p;
    }

    bool finite() const
    {
        for (size_t i = 0; i < left.size(); ++i)
            if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
                return false;
        return true;
    }

    /** Mean square of both channels between two times in seconds. */
    double energy (double from, double to) const
    {
        const auto a = (size_t) (from * renderRate), b = std::min (left.size(), (size_t) (to * renderRate));
        double sum = 0.0;
        for (size_t i = a; i < b; ++i)
            sum += (double) left[i] * left[i] + (double) right[i] * right[i];
        return sum / (double) std::max<size_t> (1, b - a);
    }

    /** Mean square of what this render adds to another one between two times in seconds. */
    double energyAddedTo (const Render& other, double from, double to) const
    {
        Render difference { left, right };
        for (size_t i = 0; i < left.size(); ++i)
        {
            difference.left[i] -= other.left[i];
            difference.right[i] -= other.right[i];
        }
        return difference.energy (from, to);
    }
};
} // namespace testing_support
