#pragma once

#include "rig/blocks/delay/TlDelay.h"

namespace rig
{
/**
    "dly_digital": the clean delay, with repeat dynamics that feed loud repeats back less. Positions 8 to
    10: smear, highpass, dynamics.
*/
class DigitalDelay : public SimpleDelay
{
public:
    using SimpleDelay::SimpleDelay;

protected:
    float highPassHz() const override { return value (delayParam::digital::highPass); }
    float smearAmount() const override { return value (delayParam::digital::smear) / 100.0f; }
    void prepareBlock (int numSamples) override;
    float feedbackGain (DelayVoice& voice, float repeat, float feedback) override;

private:
    float dynamics = 0.0f;
};
} // namespace rig
