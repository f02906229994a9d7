/*
 * Splits a signal into narrow bands, measures how far each band's phase turns per sample, and sums
 * cosine oscillators whose phases turn at a multiple of that step. Filter states and phases carry
 * over from call to call, so process() must see the samples in order, once each, and a new run
 * needs a new object. A deterministic two-note test signal to feed it stands at the end.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace pitchtest
{
/**
    The band shifter as one plain loop per band and sample, with the library's atan2 and cosine: the reference
    the vectorised shifter must follow within a stated error. Inputs and settings as `rig::BandShifter`'s.
*/
class PlainBandShifter
{
public:
    explicit PlainBandShifter (double rate)
    {
        const double top = std::min (0.42 * rate, 8000.0);
        // Bands lie a sixth of an octave apart: at 48 kHz this gives 44, the highest near 7184 Hz.
        for (double f = 50.0; f <= top && bands.size() < 44; f *= 1.122462048309373)
        {
            const double quality = std::clamp (4.0 / 3.0 * std::log2 (f / 60.0) + 5.0, 5.0, 9.0);
            const auto radius = (float) std::exp (-M_PI * (f / quality) / rate);
            const auto omega = (float) (2.0 * M_PI * f / rate);
            Band band;
            band.pole = { radius * std::cos (omega), radius * std::sin (omega) };
            // One minus the radius gives each of the two cascaded stages unity gain at the band's
            // centre.
            band.inputGain = 1.0f - radius;
            bands.push_back (band);
        }
    }

    float process (float x, float subRatio, float upRatio, float subGain, float upGain)
    {
        const int n = (int) bands.size();
        // A zero slot at either end lets the first and last band read a missing neighbour as
        // silent.
        std::vector<float> fourth ((size_t) n + 2, 0.0f);
        for (int i = 0; i < n; ++i)
        {
            auto& b = bands[(size_t) i];
            b.first = b.pole * b.first + std::complex<float> (b.inputGain * x, 0.0f);
            b.second = b.pole * b.second + b.inputGain * b.first;
            b.magnitude = std::abs (b.second);
            const float angle = std::atan2 (b.second.imag(), b.second.real());
            b.phaseStep = wrap (angle - b.previousAngle);
            b.previousAngle = angle;
            const float squared = b.magnitude * b.magnitude;
            fourth[(size_t) i + 1] = squared * squared;
        }
        float out = 0.0f;
        // A second pass, since a weight needs this sample's magnitude from both neighbours. Beside
        // two bands at half its magnitude, a band weighs 1 / (1 + 2/16), about 0.89.
        for (int i = 0; i < n; ++i)
        {
            auto& b = bands[(size_t) i];
            const float weight = fourth[(size_t) i + 1] / (fourth[(size_t) i] + fourth[(size_t) i + 1] + fourth[(size_t) i + 2] + 1e-24f);
            if (subGain > 0.0f)
            {
                // The phase advances even when the weight is too small to sound, so a band that
                // returns is still in step.
                b.subPhase = wrap (b.subPhase + subRatio * b.phaseStep);
                if (weight > 1e-4f)
                    out += subGain * 2.0f * weight * b.magnitude * std::cos (b.subPhase);
            }
            if (upGain > 0.0f)
            {
                b.upPhase = wrap (b.upPhase + upRatio * b.phaseStep);
                if (weight > 1e-4f)
                    out += upGain * 2.0f * weight * b.magnitude * std::cos (b.upPhase);
            }
        }
        return out;
    }

private:
    struct Band
    {
        std::complex<float> pole, first, second;
        float inputGain = 0.0f, previousAngle = 0.0f, magnitude = 0.0f, phaseStep = 0.0f, subPhase = 0.0f, upPhase = 0.0f;
    };

    static float wrap (float phase)
    {
        // Takes off one turn at most, enough for the difference of two atan2 angles.
        constexpr float pi = 3.14159265358979f, twoPi = 6.28318530717959f;
        return phase > pi ? phase - twoPi : phase < -pi ? phase + twoPi : phase;
    }

    std::vector<Band> bands;
};

/** A guitar-like test signal: two plucked notes a fifth apart, each a decaying set of harmonics with a short
    noisy attack, the second entering a quarter of the way in. */
inline std::vector<float> plucks (double rate, int length)
{
    std::vector<float> out ((size_t) length, 0.0f);
    unsigned seed = 7;
    for (const auto& [hz, start] : { std::pair { 110.0, 0 }, std::pair { 164.8, length / 4 } })
        for (int i = start; i < length; ++i)
        {
            const double t = (i - start) / rate;
            double note = 0.0;
            for (int h = 1; h <= 12; ++h)
                note += std::exp (-t * (2.0 + 1.5 * h)) / h * std::sin (2.0 * M_PI * hz * h * t + h);
            // Unsigned overflow wraps, and the top 24 bits scale to noise from -1 to just under 1.
            seed = seed * 1664525u + 1013904223u;
            const double attack = std::exp (-t * 400.0) * ((seed >> 8) * 0x1p-23 - 1.0);
            out[(size_t) i] += (float) (0.3 * note + 0.1 * attack);
        }
    return out;
}
} // namespace pitchtest
