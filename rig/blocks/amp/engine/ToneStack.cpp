/*
 * Turns three pot positions and seven part values into the coefficients of a third-order digital
 * filter. `prepare` sets the rate and marks the design stale, the next `setPots` computes it, and
 * `process` then runs it sample by sample over three states. A redesign leaves those states alone,
 * so a pot can move while sound passes.
 */
#include "rig/blocks/amp/engine/ToneStack.h"

namespace rig
{
void ToneStack::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    dirty = true;
    reset();
}

void ToneStack::setPots (const Pots& pots) noexcept
{
    // The flag matters even when the pots match: a first call with every pot at 0.5 equals the
    // default `current`, and without it the coefficients would stay zero and the filter silent.
    if (pots == current && ! dirty)
        return;
    current = pots;
    dirty = false;
    design();
}

void ToneStack::design() noexcept
{
    // The names bind by position, so they must follow the order in which `Components` declares its
    // members.
    const auto [r1, r2, r3, r4, c1, c2, c3] = parts;
    const double t = current.treble, m = current.middle, l = current.bass;
    const double r3sq = r3 * r3, mm = m * m;
    const double c123 = c1 * c2 * c3;

    // The network's analog transfer function (b1 s + b2 s^2 + b3 s^3) / (1 + a1 s + a2 s^2 + a3 s^3).
    const double b1 = t * c1 * r1 + m * c3 * r3 + l * (c1 * r2 + c2 * r2) + (c1 * r3 + c2 * r3);
    // The r3 squared terms carry m - m^2 in all, so they vanish with the middle pot at either end
    // and weigh most, 0.25, at half.
    const double b2 = t * (c1 * c2 * r1 * r4 + c1 * c3 * r1 * r4) - mm * (c1 * c3 * r3sq + c2 * c3 * r3sq)
                      + m * (c1 * c3 * r1 * r3 + c1 * c3 * r3sq + c2 * c3 * r3sq)
                      + l * (c1 * c2 * r1 * r2 + c1 * c2 * r2 * r4 + c1 * c3 * r2 * r4)
                      + l * m * (c1 * c3 * r2 * r3 + c2 * c3 * r2 * r3)
                      + (c1 * c2 * r1 * r3 + c1 * c2 * r3 * r4 + c1 * c3 * r3 * r4);
    const double b3 = l * m * c123 * (r1 * r2 * r3 + r2 * r3 * r4) - mm * c123 * (r1 * r3sq + r3sq * r4)
                      + m * c123 * (r1 * r3sq + r3sq * r4) + t * c123 * r1 * r3 * r4 - t * m * c123 * r1 * r3 * r4
                      + t * l * c123 * r1 * r2 * r4;
    const double a1 = (c1 * r1 + c1 * r3 + c2 * r3 + c2 * r4 + c3 * r4) + m * c3 * r3 + l * (c1 * r2 + c2 * r2);
    const double a2 = m * (c1 * c3 * r1 * r3 - c2 * c3 * r3 * r4 + c1 * c3 * r3sq + c2 * c3 * r3sq)
                      + l * m * (c1 * c3 * r2 * r3 + c2 * c3 * r2 * r3) - mm * (c1 * c3 * r3sq + c2 * c3 * r3sq)
                      + l * (c1 * c2 * r2 * r4 + c1 * c2 * r1 * r2 + c1 * c3 * r2 * r4 + c2 * c3 * r2 * r4)
                      + (c1 * c2 * r1 * r4 + c1 * c3 * r1 * r4 + c1 * c2 * r3 * r4 + c1 * c2 * r1 * r3
                         + c1 * c3 * r3 * r4 + c2 * c3 * r3 * r4);
    const double a3 = l * m * c123 * (r1 * r2 * r3 + r2 * r3 * r4) - mm * c123 * (r1 * r3sq + r3sq * r4)
                      + m * c123 * (r3sq * r4 + r1 * r3sq - r1 * r3 * r4) + l * c123 * r1 * r2 * r4
                      + c123 * r1 * r3 * r4;

    // Bilinear transform, s = c (1 - z^-1) / (1 + z^-1).
    const double c = 2.0 * rate, cc = c * c, ccc = cc * c;
    // Multiplying through by (1 + z^-1)^3 gives each power of s its own sign pattern over the four
    // taps. Dividing by this sum makes the leading denominator coefficient 1, as `process`
    // assumes.
    const double a0 = 1.0 + a1 * c + a2 * cc + a3 * ccc;
    // The four b values sum to zero because the analog numerator has no constant term: the network
    // passes no steady level.
    b[0] = (b1 * c + b2 * cc + b3 * ccc) / a0;
    b[1] = (b1 * c - b2 * cc - 3.0 * b3 * ccc) / a0;
    b[2] = (-b1 * c - b2 * cc + 3.0 * b3 * ccc) / a0;
    b[3] = (-b1 * c + b2 * cc - b3 * ccc) / a0;
    a[0] = (3.0 + a1 * c - a2 * cc - 3.0 * a3 * ccc) / a0;
    a[1] = (3.0 - a1 * c - a2 * cc + 3.0 * a3 * ccc) / a0;
    a[2] = (1.0 - a1 * c + a2 * cc - a3 * ccc) / a0;
}
} // namespace rig
