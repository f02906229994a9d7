#pragma once

#include "tests/rig/blocks/TailTypes.h"

#include <cmath>

namespace blocktest
{
/**
    The gain in dB of `block` (already prepared at `sampleRate`) for a sine at `frequency`: the same sine
    feeds both channels for `settleSeconds`, then a least-squares fit of a sine and a cosine at that
    frequency over the next `measureSeconds` of channel 0 gives the output amplitude. The fit needs no
    whole number of periods, so low frequencies are measured as exactly as high ones.
*/
inline double sineGainDb (rig::Block& block, double frequency, double sampleRate = 48000.0, double settleSeconds = 0.5,
                          double measureSeconds = 0.25, double amplitude = 0.1)
{
    const int settle = (int) (settleSeconds * sampleRate);
    const int total = settle + (int) (measureSeconds * sampleRate);
    const double step = 2.0 * M_PI * frequency / sampleRate;
    const auto out = tailtest::run (block, total, [&] (int i) {
        const auto x = (float) (amplitude * std::sin (step * i));
        return std::pair<float, float> { x, x };
    }, 256, rig::ProcessInfo { sampleRate, 120.0 });

    double ss = 0.0, cc = 0.0, sc = 0.0, ys = 0.0, yc = 0.0;
    for (int i = settle; i < total; ++i)
    {
        const double s = std::sin (step * i), c = std::cos (step * i), y = out.getSample (0, i);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y * s;
        yc += y * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return 20.0 * std::log10 (std::sqrt (a * a + b * b) / amplitude);
}
} // namespace blocktest
