#include "rig/blocks/pitch/engine/BandShifter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rig
{
namespace
{
    constexpr float pi = 3.14159265358979f;
    constexpr float twoPi = 6.28318530717959f;
    constexpr double wholeTone = 1.122462048309373; // 2^(1/6)
    constexpr double lowestHz = 50.0;

    // One correction of 2 pi: the bank stops near 7.2 kHz, so even four times a band's step stays within reach.
    float wrapOnce (float phase) noexcept
    {
        if (phase > pi)
            return phase - twoPi;
        if (phase < -pi)
            return phase + twoPi;
        return phase;
    }
} // namespace

void BandShifter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    bands.reserve ((size_t) maxBands);
    bands.clear();
    const double top = std::min (0.42 * sampleRate, 8000.0);
    for (double f = lowestHz; f <= top && (int) bands.size() < maxBands; f *= wholeTone)
    {
        // Narrow in the bass, where the partials are close in tones, wider from 480 Hz up.
        const double quality = std::clamp (4.0 / 3.0 * std::log2 (f / 60.0) + 5.0, 5.0, 9.0);
        const auto radius = (float) std::exp (-M_PI * (f / quality) / sampleRate);
        const auto omega = (float) (2.0 * M_PI * f / sampleRate);
        Band band;
        band.pole = { radius * std::cos (omega), radius * std::sin (omega) };
        band.inputGain = 1.0f - radius;
        bands.push_back (band);
    }
    clear();
}

void BandShifter::clear() noexcept
{
    for (auto& band : bands)
    {
        band.first = band.second = {};
        band.previousAngle = band.magnitude = 0.0f;
        band.subPhase = band.upPhase = 0.0f;
    }
}

double BandShifter::centreHz (int index) const noexcept
{
    return std::arg (bands[(size_t) index].pole) * sampleRate / (2.0 * M_PI);
}

float BandShifter::process (float x) noexcept
{
    const int n = (int) bands.size();
    if (n == 0)
        return 0.0f;

    // Fourth powers of the magnitudes with a silent band on either side of the bank.
    std::array<float, maxBands + 2> fourth {};
    for (int i = 0; i < n; ++i)
    {
        auto& b = bands[(size_t) i];
        b.first = b.pole * b.first + std::complex<float> (b.inputGain * x, 0.0f);
        b.second = b.pole * b.second + b.inputGain * b.first;
        b.magnitude = std::abs (b.second);
        const float angle = std::atan2 (b.second.imag(), b.second.real());
        b.phaseStep = wrapOnce (angle - b.previousAngle);
        b.previousAngle = angle;
        const float squared = b.magnitude * b.magnitude;
        fourth[(size_t) i + 1] = squared * squared;
    }

    float out = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        auto& b = bands[(size_t) i];
        const float weight = fourth[(size_t) i + 1] / (fourth[(size_t) i] + fourth[(size_t) i + 1] + fourth[(size_t) i + 2] + 1e-24f);
        const bool audible = weight > 1e-4f;
        if (subGain > 0.0f)
        {
            b.subPhase = wrapOnce (b.subPhase + subRatio * b.phaseStep);
            if (audible)
                out += subGain * 2.0f * weight * b.magnitude * std::cos (b.subPhase);
        }
        if (upGain > 0.0f)
        {
            b.upPhase = wrapOnce (b.upPhase + upRatio * b.phaseStep);
            if (audible)
                out += upGain * 2.0f * weight * b.magnitude * std::cos (b.upPhase);
        }
    }
    return out;
}
} // namespace rig
