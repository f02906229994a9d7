#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace rig
{
/** Moves `state` one sample towards `target` with coefficient `c`: a one-pole follower whose pole changes freely. */
inline void follow (float& state, float target, float c) noexcept
{
    state = target + (state - target) * c;
}

/** One-pole low-pass s = (s - x)k + x; its high-pass output is what the low-pass leaves out. */
class OnePole
{
public:
    static float coefficient (double frequency, double sampleRate)
    {
        return (float) std::exp (-juce::MathConstants<double>::twoPi * frequency / sampleRate);
    }

    void setCutoff (double frequency, double sampleRate) { k = coefficient (frequency, sampleRate); }

    float lowPass (float x) noexcept
    {
        s = (s - x) * k + x;
        return s;
    }

    float highPass (float x) noexcept { return x - lowPass (x); }

    void reset() noexcept { s = 0.0f; }

private:
    float k = 0.0f;
    float s = 0.0f;
};
} // namespace rig
