#pragma once

#include "rig/blocks/delay/TlDelay.h"

#include <array>

namespace rig
{
/**
    "dly_pingpong": one mono line read by panned taps that follow one of eight rhythmic patterns; the
    tap at the pattern's length feeds back. Positions 8 to 10: pattern, smear, highpass.
*/
class PingPongDelay : public TlDelay
{
public:
    struct Tap
    {
        float time; // in units of the base delay
        float pan;  // -1 left .. +1 right
        float gain;
    };

    struct Pattern
    {
        float length; // in units of the base delay; the tap at this time feeds back
        int numTaps;
        std::array<Tap, 4> taps;
    };

    /** The eight patterns, in the order of the "pattern" choices; a constant table, never built at run time. */
    static const std::array<Pattern, 8>& patterns();

    using TlDelay::TlDelay;

    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

protected:
    double maxSeconds() const override { return 8.0; }
    void machinePrepare() override { lastTapFilterControl = -1.0f; }
    void machineReset() override;
    float highPassHz() const override { return value (delayParam::pingPong::highPass); }
    float smearAmount() const override { return value (delayParam::pingPong::smear) / 100.0f; }

private:
    double smoothedDelay = 24000.0;
    Biquad tapLowPassL, tapLowPassR, tapHighPassL, tapHighPassR;
    float lastTapFilterControl = -1.0f;
};
} // namespace rig
