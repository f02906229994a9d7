#pragma once

#include "rig/dsp/FloatLanes.h"

namespace rig
{
/**
    atan2 per lane, within 5e-7 radians (two float steps at pi) of the library's, and the library's own floats
    on the axes, signed zeros included, so that a band at rest or on its first sample steps as it would there.
*/
inline dsp::Floats laneAtan2 (dsp::Floats y, dsp::Floats x) noexcept
{
    using namespace dsp;
    constexpr float quarterTurn = 1.57079632679490f, halfTurn = 3.14159265358979f, eighthTurn = 0.785398163397448f;
    const Floats ax = abs (x), ay = abs (y);
    const Floats smaller = min (ax, ay), larger = max (ax, ay);
    // Above tan(pi/8) the tangent is taken of the angle less an eighth turn, where the polynomial is accurate.
    const Ints shifted = smaller > 0.414213562373095f * larger;
    const Floats numerator = shifted ? smaller - larger : smaller;
    const Floats denominator = shifted ? smaller + larger : larger;
    const Floats t = denominator > 0.0f ? numerator / denominator : Floats {};
    const Floats t2 = t * t;
    Floats angle = t + t * t2 * (((8.05374449538e-2f * t2 - 1.38776856032e-1f) * t2 + 1.99777106478e-1f) * t2 - 3.33329491539e-1f);
    angle = shifted ? angle + eighthTurn : angle;
    angle = ay > ax ? quarterTurn - angle : angle;
    angle = signBit (x) ? halfTurn - angle : angle;
    return copySign (angle, y);
}

/** The cosine per lane, within 3e-7 of the library's, for any angle of a few turns either way. */
inline dsp::Floats laneCos (dsp::Floats phase) noexcept
{
    using namespace dsp;
    constexpr float turnsPerRadian = 0.159154943091895f;
    // A whole turn in two parts, the first exact in few bits, so that taking whole turns off loses nothing.
    constexpr float turnHigh = 6.28125f, turnLow = 0.00193530717958647692f;
    constexpr float halfTurnHigh = 3.14159274101257f, halfTurnLow = -8.74227766e-8f;
    constexpr float quarterTurn = 1.57079632679490f;

    const Floats scaled = phase * turnsPerRadian;
    const Floats turns = __builtin_convertvector (__builtin_convertvector (scaled + copySign (broadcast (0.5f), scaled), Ints), Floats);
    const Floats r = abs ((phase - turns * turnHigh) - turns * turnLow);
    // Past a quarter turn, cos(r) = -cos(pi - r); pi - r is exact for r in [pi/2, pi] but for pi's own rounding.
    const Ints far = r > quarterTurn;
    const Floats a = far ? (halfTurnHigh - r) + halfTurnLow : r;
    const Floats z = a * a;
    // Taylor to the 12th power: its error at pi/2 is under 7e-9.
    const Floats c = 1.0f + z * (-0.5f + z * (4.16666666667e-2f + z * (-1.38888888889e-3f + z * (2.48015873016e-5f + z * (-2.75573192240e-7f + z * 2.08767569879e-9f)))));
    return far ? -c : c;
}
} // namespace rig
