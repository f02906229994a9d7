/*
 * Synthesises a strummed chord from one ring of decaying noise per string. Preparing sizes the
 * rings and turns the strum times into sample positions; starting only rewinds the position.
 * Rendering then counts samples, refills a ring when its pluck position comes up, and sums the
 * rings that are sounding.
 */
#include "rig/dsp/TestSound.h"

#include <cmath>

namespace rig::dsp
{
namespace
{
constexpr double stringHz[TestSound::numStrings] = { 82.41, 123.47, 164.81, 207.65, 246.94, 329.63 };
constexpr double strumSeconds[] = { 0.0, 2.0 };
constexpr double strumSpreadSeconds = 0.025;
constexpr double ringSeconds = 3.5;   // each string falls by 60 dB over this time
constexpr double playSeconds = 5.5;
constexpr float outputGain = 0.16f;
} // namespace

void TestSound::prepare (double sampleRate)
{
    rate = sampleRate;
    for (int k = 0; k < numStrings; ++k)
    {
        // One period in whole samples, at least one: 48000 / 82.41 = 582.45 gives 582.
        const auto samples = (size_t) std::max (1L, std::lround (sampleRate / stringHz[k]));
        lines[(size_t) k].assign (samples + 2, 0.0f);
        index[(size_t) k] = 0;
        sounding[(size_t) k] = false;
        // The gain applies once per period, so after 3.5 s, or 3.5 * f passes, the product is
        // 10^-3, which is -60 dB.
        gain[(size_t) k] = (float) std::pow (10.0, -3.0 / (ringSeconds * stringHz[k]));
        for (int strum = 0; strum < numStrums; ++strum)
            pluckAt[(size_t) strum][(size_t) k] = (std::int64_t) ((strumSeconds[strum] + strumSpreadSeconds * k) * sampleRate);
    }
    lastPosition = (std::int64_t) (playSeconds * sampleRate);
    active = false;
}

void TestSound::start() noexcept
{
    active = true;
    position = 0;
    sounding.fill (false);
}

void TestSound::pluck (int string) noexcept
{
    auto* ring = lines[(size_t) string].data();
    float smoothed = 0.0f;
    for (size_t i = 0, n = period (string); i < n; ++i)
    {
        // Fifteen bits scaled to -1 up to just below 1.
        const float u = (float) ((noise.nextBits() >> 9) & 0x7FFF) / 16384.0f - 1.0f;
        smoothed = 0.6f * smoothed + 0.4f * u;
        ring[i] = smoothed;
    }
    index[(size_t) string] = 0;
    sounding[(size_t) string] = true;
}

void TestSound::render (float* out, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        if (! active)
        {
            out[i] = 0.0f;
            continue;
        }

        // Plucking before the sum lets a string sound in the very sample its position names.
        for (const auto& strum : pluckAt)
            for (int k = 0; k < numStrings; ++k)
                if (position == strum[(size_t) k])
                    pluck (k);

        float sum = 0.0f;
        for (int k = 0; k < numStrings; ++k)
        {
            if (! sounding[(size_t) k])
                continue;
            auto* ring = lines[(size_t) k].data();
            const size_t at = index[(size_t) k];
            const size_t next = at + 1 == period (k) ? 0 : at + 1;
            const float y = ring[at];
            // The two-point average damps the upper harmonics faster than the fundamental.
            ring[at] = (y + ring[next]) * gain[(size_t) k] * 0.5f;
            index[(size_t) k] = next;
            sum += y;
        }
        out[i] = outputGain * sum;

        // The sample at `lastPosition` is still rendered, so a play at 48 kHz lasts 264001
        // samples.
        if (position++ >= lastPosition)
            active = false;
    }
}
} // namespace rig::dsp
