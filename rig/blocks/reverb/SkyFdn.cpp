#include "rig/blocks/reverb/SkyFdn.h"

#include "rig/dsp/CycleSine.h"
#include "rig/dsp/OnePole.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    // Line output signs; the two patterns differ so that left and right come out decorrelated.
    constexpr std::array<float, SkyFdn::numLines> outSignL { -1, -1, 1, -1, 1, -1, -1, 1, 1, -1, 1, 1, 1, 1, 1, 1 };
    constexpr std::array<float, SkyFdn::numLines> outSignR { 1, -1, 1, -1, -1, -1, 1, -1, 1, -1, 1, 1, -1, -1, -1, -1 };

    constexpr std::array<double, SkyFdn::numDiffuserStages> diffuserMs { 4.7, 3.6, 12.7, 9.3 };

    // In-place orthonormal 16-point Walsh-Hadamard transform (natural order), scaled by 1/4.
    inline void hadamard16 (std::array<float, SkyFdn::numLines>& v) noexcept
    {
        for (int half = 1; half < SkyFdn::numLines; half <<= 1)
            for (int start = 0; start < SkyFdn::numLines; start += half << 1)
                for (int i = start; i < start + half; ++i)
                {
                    const float a = v[(size_t) i];
                    const float b = v[(size_t) (i + half)];
                    v[(size_t) i] = a + b;
                    v[(size_t) (i + half)] = a - b;
                }
        for (auto& x : v)
            x *= 0.25f;
    }
} // namespace

void SkyFdn::prepare (double newSampleRate, double newMaxSize)
{
    sampleRate = newSampleRate;
    maxSize = newMaxSize;

    for (int i = 0; i < numLines; ++i)
        lines[(size_t) i].setSize (ringLength (kBaseMs[(size_t) i] * 0.001 * maxSize + 0.02, sampleRate));
    for (int channel = 0; channel < 2; ++channel)
        for (int stage = 0; stage < numDiffuserStages; ++stage)
        {
            diffusers[(size_t) channel][(size_t) stage].setSize (ringLength (0.05, sampleRate));
            const double ms = diffuserMs[(size_t) stage] * (channel == 1 ? 1.07 : 1.0);
            diffuserDelays[(size_t) channel][(size_t) stage] = std::max (2.0, ms * 0.001 * sampleRate);
        }
    early.setSize (ringLength (0.25 * maxSize + 0.01, sampleRate));

    for (int i = 0; i < numLines; ++i)
        phases[(size_t) i] = i * 0.618034;
    earlyDelaysSize = -1.0; // the rate may have changed

    setSize (1.0);

    decayMid = decayLow = decayHigh = 2.0f;
    coefLow = OnePole::coefficient (250.0, sampleRate);
    coefHigh = OnePole::coefficient (1500.0 * std::sqrt (6.0), sampleRate);
    updateGains();
    reset();
}

void SkyFdn::reset()
{
    for (auto& line : lines)
        line.clear();
    for (auto& channel : diffusers)
        for (auto& stage : channel)
            stage.clear();
    early.clear();
    lowState.fill (0.0f);
    highState.fill (0.0f);
}

void SkyFdn::setSize (double scale)
{
    size = std::min (maxSize, scale);
    for (int i = 0; i < numLines; ++i)
        lengths[(size_t) i] = kBaseMs[(size_t) i] * 0.001 * size * sampleRate;
    updateGains();
}

void SkyFdn::updateGains()
{
    for (int i = 0; i < numLines; ++i)
    {
        const double seconds = lengths[(size_t) i] / sampleRate;
        gainMid[(size_t) i] = (float) std::pow (10.0, -3.0 * seconds / decayMid);
        gainLow[(size_t) i] = (float) std::pow (10.0, -3.0 * seconds / decayLow);
        gainHigh[(size_t) i] = (float) std::pow (10.0, -3.0 * seconds / decayHigh);
    }
}

void SkyFdn::process (float inL, float inR, float& outL, float& outR) noexcept
{
    float erL = 0.0f, erR = 0.0f;
    if (erLevel > 0.0f)
    {
        early.write ((inL + inR) * 0.5f);
        if (erSize != earlyDelaysSize) // the owner writes erSize directly
        {
            for (size_t k = 0; k < (size_t) numEarlyTaps; ++k)
                earlyDelays[k] = std::max (2.0, kErMs[k] * 0.001 * erSize * sampleRate + 2.0);
            earlyDelaysSize = erSize;
        }
        const double newest = early.getWriteIndex();
        for (int k = 0; k < numEarlyTaps; ++k)
        {
            const float tap = early.readAt (newest - earlyDelays[(size_t) k]) * kErGain[(size_t) k];
            (k % 2 == 0 ? erL : erR) += tap;
        }
        erL *= erLevel;
        erR *= erLevel;
    }

    std::array<float, 2> u { inL + 0.3f * erL, inR + 0.3f * erR };

    if (diffusion > 0.0f)
    {
        const float g = diffusion;
        for (size_t channel = 0; channel < 2; ++channel)
        {
            float x = u[channel];
            for (size_t stage = 0; stage < (size_t) numDiffuserStages; ++stage)
                x = diffusers[channel][stage].allPass (x, diffuserDelays[channel][stage], g);
            u[channel] = x;
        }
    }

    // The lines in stages, each a loop over all sixteen, so that everything but the ring reads runs on
    // vectors: the modulated delays, the reads, then interpolation, band filters and gains.
    std::array<double, numLines> positions;
    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        auto& phase = phases[i];
        phase += (0.6 + 0.08 * (double) i) * modRate;
        if (phase >= 1.0)
            phase -= 1.0;
        // Sixteen sines a sample: the library's call was a third of the reverb's cost, the folded series is
        // within 1e-7 of it (a delay error of a millionth of a sample at the deepest modulation).
        const double delay = std::max (2.0, lengths[i] + modDepth * (1.0 + (double) cycleSine ((float) phase)) + 2.0);
        positions[i] = (double) lines[i].getWriteIndex() - delay;
    }

    std::array<float, numLines> a, b, c, d, t;
    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        const auto n = lines[i].neighboursAt (positions[i]);
        a[i] = n.a;
        b[i] = n.b;
        c[i] = n.c;
        d[i] = n.d;
        t[i] = n.t;
    }

    std::array<float, numLines> o;
    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        const float y = FracDelay::interpolate (a[i], b[i], c[i], d[i], t[i]);
        lowState[i] = (lowState[i] - y) * coefLow + y;
        highState[i] = (highState[i] - y) * coefHigh + y;
        o[i] = lowState[i] * gainLow[i] + (highState[i] - lowState[i]) * gainMid[i] + (y - highState[i]) * gainHigh[i];
    }

    float sumL = 0.0f, sumR = 0.0f;
    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        sumL += outSignL[i] * o[i];
        sumR += outSignR[i] * o[i];
    }
    outL = 0.35f * sumL + erL;
    outR = 0.35f * sumR + erR;

    hadamard16 (o);

    const float mid = u[0] + u[1];
    const float side = u[0] - u[1];
    for (size_t i = 0; i < (size_t) numLines; ++i)
        lines[i].write (o[i] + 0.35f * (kInM[i] * mid + kInS[i] * side));
}
} // namespace rig
