#pragma once

#include "rig/blocks/delay/TlDelay.h"

namespace rig
{
/**
    "dly_dual": two lines, the second at a musical ratio of the first, in series or in parallel, each
    with its own feedback and the second with its own level. Positions 8 to 14: ratio, repeats2,
    rep2track, mix2, mix2track, highpass, config.
*/
class DualDelay : public TlDelay
{
public:
    using TlDelay::TlDelay;

    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

protected:
    double maxSeconds() const override { return 7.28; }
    float highPassHz() const override { return value (delayParam::dual::highPass); }
};
} // namespace rig
