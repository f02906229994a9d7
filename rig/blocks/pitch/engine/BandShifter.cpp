/*
 * Splits the input into bands with pairs of complex resonators and rebuilds it from oscillators
 * running at scaled frequencies. prepare computes the coefficients; each sample then goes through
 * analyse, which leaves magnitudes, phase steps and fourth powers in the member arrays, and
 * moveOscillators, which consumes them. These are separate passes because a band's weight needs
 * its upper neighbour's fourth power, which may belong to the next vector.
 */
#include "rig/blocks/pitch/engine/BandShifter.h"

#include "rig/blocks/pitch/engine/LaneTrig.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace rig
{
namespace
{
    constexpr double wholeTone = 1.122462048309373; // 2^(1/6)
    constexpr double lowestHz = 50.0;

    // One correction of 2 pi: the bank stops near 7.2 kHz, so even four times a band's step stays within reach.
    dsp::Floats wrapOnce (dsp::Floats phase) noexcept
    {
        constexpr float pi = 3.14159265358979f;
        constexpr float twoPi = 6.28318530717959f;
        return phase > pi ? phase - twoPi : phase < -pi ? phase + twoPi : phase;
    }
} // namespace

void BandShifter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // Lanes past the last band keep zero coefficients, so they stay silent, also when a new rate
    // gives fewer bands than the old one.
    poleReal.fill (0.0f);
    poleImaginary.fill (0.0f);
    inputGain.fill (0.0f);
    bandCount = 0;
    const double top = std::min (0.42 * sampleRate, 8000.0);
    for (double f = lowestHz; f <= top && bandCount < maxBands; f *= wholeTone, ++bandCount)
    {
        // Narrow in the bass, where the partials are close in tones, wider from 480 Hz up.
        const double quality = std::clamp (4.0 / 3.0 * std::log2 (f / 60.0) + 5.0, 5.0, 9.0);
        // The pole radius sets the bandwidth f / quality: at 480 Hz the quality is 9, the width
        // about 53 Hz and, at 48 kHz, the radius about 0.9965.
        const auto radius = (float) std::exp (-M_PI * (f / quality) / sampleRate);
        const auto omega = (float) (2.0 * M_PI * f / sampleRate);
        const std::complex<float> pole { radius * std::cos (omega), radius * std::sin (omega) };
        poleReal[(size_t) bandCount] = pole.real();
        poleImaginary[(size_t) bandCount] = pole.imag();
        // Cancels the pole's gain of 1 / (1 - radius) at its centre, so each resonator passes that
        // frequency at unity.
        inputGain[(size_t) bandCount] = 1.0f - radius;
    }
    // Rounds up to whole vectors: 44 bands in lanes of eight take six.
    vectorCount = (bandCount + dsp::lanes - 1) / dsp::lanes;
    clear();
}

void BandShifter::clear() noexcept
{
    // phaseStep needs no clearing, as analyse rewrites it before the oscillators read it.
    for (auto* state : { &firstReal, &firstImaginary, &secondReal, &secondImaginary, &previousAngle, &magnitude,
                         &subPhase, &upPhase })
        state->fill (0.0f);
    fourth.fill (0.0f);
}

float BandShifter::process (float x) noexcept
{
    if (bandCount == 0)
        return 0.0f;
    analyse (x);
    return moveOscillators (true);
}

void BandShifter::advance (float x) noexcept
{
    if (bandCount == 0)
        return;
    analyse (x);
    moveOscillators (false);
}

void BandShifter::analyse (float x) noexcept
{
    using namespace dsp;
    for (int v = 0; v < vectorCount; ++v)
    {
        const size_t at = (size_t) (v * lanes);
        const Floats pr = load (&poleReal[at]), pj = load (&poleImaginary[at]), g = load (&inputGain[at]);
        const Floats firstRe = load (&firstReal[at]), firstIm = load (&firstImaginary[at]);
        const Floats secondRe = load (&secondReal[at]), secondIm = load (&secondImaginary[at]);
        // The complex products as std::complex forms them, the input added to the real part only.
        const Floats newFirstRe = (pr * firstRe - pj * firstIm) + g * x;
        const Floats newFirstIm = pr * firstIm + pj * firstRe;
        // The second resonator takes the first one's new output, so the cascade adds no extra
        // sample of delay.
        const Floats newSecondRe = (pr * secondRe - pj * secondIm) + g * newFirstRe;
        const Floats newSecondIm = (pr * secondIm + pj * secondRe) + g * newFirstIm;
        store (&firstReal[at], newFirstRe);
        store (&firstImaginary[at], newFirstIm);
        store (&secondReal[at], newSecondRe);
        store (&secondImaginary[at], newSecondIm);

        const Floats m = dsp::sqrt (newSecondRe * newSecondRe + newSecondIm * newSecondIm);
        const Floats angle = laneAtan2 (newSecondIm, newSecondRe);
        store (&magnitude[at], m);
        // Must precede the store of the new angle. Going from 3.1 to -3.1 gives -6.2, which wraps
        // to a true step of about 0.083.
        store (&phaseStep[at], wrapOnce (angle - load (&previousAngle[at])));
        store (&previousAngle[at], angle);
        const Floats squared = m * m;
        // Shifted by one so that index 0 remains the silent neighbour below the first band.
        store (&fourth[at + 1], squared * squared);
    }
}

float BandShifter::moveOscillators (bool sounding) noexcept
{
    using namespace dsp;
    // A real sine splits into two halves of opposite rotation and a band follows one of them, so
    // its magnitude is about half the amplitude; the 2 restores it.
    const float subScale = subGain * 2.0f, upScale = upGain * 2.0f;
    Floats out {};
    for (int v = 0; v < vectorCount; ++v)
    {
        const size_t at = (size_t) (v * lanes);
        const Floats step = load (&phaseStep[at]);
        const Floats sub = wrapOnce (load (&subPhase[at]) + subRatio * step);
        const Floats up = wrapOnce (load (&upPhase[at]) + upRatio * step);
        // An oscillator without gain keeps its phase.
        if (subGain > 0.0f)
            store (&subPhase[at], sub);
        if (upGain > 0.0f)
            store (&upPhase[at], up);
        if (! sounding)
            continue;

        const Floats own = load (&fourth[at + 1]);
        // Neighbours of magnitude 1 around a band of 2 give 16 / 18, about 0.89. The tiny constant
        // turns silence into weight 0 instead of 0 / 0.
        const Floats weight = own / (load (&fourth[at]) + own + load (&fourth[at + 2]) + 1e-24f);
        const Ints audible = weight > 1e-4f;
        const Floats m = load (&magnitude[at]);
        if (subGain > 0.0f)
            out += audible ? subScale * weight * m * laneCos (sub) : Floats {};
        if (upGain > 0.0f)
            out += audible ? upScale * weight * m * laneCos (up) : Floats {};
    }
    return sum (out);
}
} // namespace rig
