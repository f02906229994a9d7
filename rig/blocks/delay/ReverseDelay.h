#pragma once

#include "rig/blocks/delay/TlDelay.h"

namespace rig
{
/**
    "dly_reverse": two read heads, half a segment apart, run backwards through the recorded input and
    crossfade with Hann windows, so every segment of the delay time plays the last stretch reversed.
    Positions 8 and 9: smear, highpass.
*/
class ReverseDelay : public TlDelay
{
public:
    using TlDelay::TlDelay;

    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;


protected:
    double maxSeconds() const override { return 5.2; }
    void machineReset() override { position = 0.0; }
    float highPassHz() const override { return value (delayParam::reverse::highPass); }
    float smearAmount() const override { return value (delayParam::reverse::smear) / 100.0f; }

private:
    double position = 0.0;
};
} // namespace rig
