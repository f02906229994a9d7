#pragma once

#include <array>

namespace rig
{
/**
    The passive treble, middle and bass network between an amplifier's two preamp stages: a third-order
    filter whose poles and zeros all move with the three pots, turned digital by the bilinear transform and
    run in double precision (its poles sit close together at the oversampled rate).
*/
class ToneStack
{
public:
    /** The network's parts: treble, bass and middle pots and the slope resistor in ohms, then C1..C3 in farads. */
    struct Components
    {
        double r1, r2, r3, r4, c1, c2, c3;
    };

    /** Pot positions, 0..1 each. */
    struct Pots
    {
        double treble = 0.5, middle = 0.5, bass = 0.5;

        bool operator== (const Pots& other) const noexcept
        {
            return treble == other.treble && middle == other.middle && bass == other.bass;
        }
    };

    explicit ToneStack (const Components& components) noexcept : parts (components) {}

    /** Runs at `sampleRate` from now on; the next `setPots` redesigns whatever the pots. Clears the states. */
    void prepare (double sampleRate) noexcept;
    /** Moves the pots; the filter is redesigned only when they moved or the rate changed. Allocates nothing. */
    void setPots (const Pots& pots) noexcept;
    void reset() noexcept { state = {}; }

    double process (double x) noexcept
    {
        const double y = b[0] * x + state[0];
        state[0] = b[1] * x - a[0] * y + state[1];
        state[1] = b[2] * x - a[1] * y + state[2];
        state[2] = b[3] * x - a[2] * y;
        return y;
    }

private:
    void design() noexcept;

    Components parts;
    double rate = 48000.0;
    Pots current;
    bool dirty = true;
    std::array<double, 4> b {};
    std::array<double, 3> a {}; // a0 is 1
    std::array<double, 3> state {};
};
} // namespace rig
