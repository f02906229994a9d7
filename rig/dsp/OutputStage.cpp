/*
 * Folds the output settings into one 2x2 matrix, then applies that matrix to the stereo pair.
 * Width comes first, then balance and polarity, routing, level and finally mono. The caller keeps
 * the last matrix between chunks, which is how a change is noticed and ramped.
 */
#include "rig/dsp/OutputStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace rig
{
namespace
{
// One output row (coefficients on L and R) for a route, from the processed pair Lp and Rp.
std::array<float, 2> routeRow (int route, const std::array<float, 2>& lp, const std::array<float, 2>& rp) noexcept
{
    switch (route)
    {
        case 0: return lp;
        case 1: return rp;
        case 2: return { (lp[0] + rp[0]) * 0.5f, (lp[1] + rp[1]) * 0.5f };
        default: return { 0.0f, 0.0f };
    }
}
} // namespace

OutputMatrix outputMatrix (const OutputSettings& s) noexcept
{
    // Own and opposite shares always add up to 1: width 0 gives 0.5 and 0.5, the same average on
    // both sides, while 200 % gives 1.5 and -0.5, which doubles the side signal.
    const float w = std::clamp (s.widthPercent / 100.0f, 0.0f, 2.0f);
    const float a = (1.0f + w) * 0.5f;
    const float b = (1.0f - w) * 0.5f;
    const float bal = std::clamp (s.balance, -1.0f, 1.0f);
    // Balance attenuates the far side and never boosts the near one: 0.25 gives 0.75 on the left
    // and 1 on the right.
    float gL = std::min (1.0f, 1.0f - bal);
    float gR = std::min (1.0f, 1.0f + bal);
    if (s.invertL)
        gL = -gL;
    if (s.invertR)
        gR = -gR;
    const float level = juce::Decibels::decibelsToGain (s.levelDb);

    const std::array<float, 2> lp { gL * a, gL * b };
    const std::array<float, 2> rp { gR * b, gR * a };
    const auto row0 = routeRow (s.routeL, lp, rp);
    const auto row1 = routeRow (s.routeR, lp, rp);
    OutputMatrix m { row0[0] * level, row0[1] * level, row1[0] * level, row1[1] * level };
    if (s.mono)
    {
        // Averages the two rows column by column, so both outputs carry the same mix. It follows
        // routing and polarity, and so includes them.
        m[0] = m[2] = (m[0] + m[2]) * 0.5f;
        m[1] = m[3] = (m[1] + m[3]) * 0.5f;
    }
    return m;
}

void runOutputStage (const OutputMatrix& next, OutputMatrix& last, float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    if (next == last && next == identityOutputMatrix)
        return;

    if (next == last)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // Both inputs are read before either is overwritten, as each output needs the pair.
            const float l = left[i], r = right[i];
            left[i] = next[0] * l + next[1] * r;
            right[i] = next[2] * l + next[3] * r;
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // Starts one step in, as the previous chunk ended on the old matrix: four samples use
            // 0.25, 0.5, 0.75 and 1.
            const float t = (float) (i + 1) / (float) numSamples;
            OutputMatrix m;
            for (size_t k = 0; k < 4; ++k)
                m[k] = last[k] + (next[k] - last[k]) * t;
            const float l = left[i], r = right[i];
            left[i] = m[0] * l + m[1] * r;
            right[i] = m[2] * l + m[3] * r;
        }
    }
    last = next;
}
} // namespace rig
