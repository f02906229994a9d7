#pragma once

#include "rig/blocks/delay/TlDelay.h"

#include <array>

namespace rig
{
/**
    "dly_swell": each note's attack is ducked away and its volume swells back in; the swelled signal
    feeds the delay and is part of the wet output. Positions 8 to 10: rise, smear, highpass.
*/
class SwellDelay : public SimpleDelay
{
public:
    using SimpleDelay::SimpleDelay;

protected:
    float highPassHz() const override { return value (delayParam::swell::highPass); }
    float smearAmount() const override { return value (delayParam::swell::smear) / 100.0f; }
    void machineReset() override;
    void prepareBlock (int numSamples) override;
    float shapeInput (int channel, float x) override;
    float wetExtra (int, float shaped) override { return shaped; }
    bool hooksRestOnSilence() const override { return false; }

private:
    struct Channel
    {
        float fastEnvelope = 0.0f, slowEnvelope = 0.0f, gain = 0.0f;
        bool ducking = false;
    };
    std::array<Channel, 2> channels {};
    float fallFactor = 0.0f;
    float riseStep = 0.0f;
};
} // namespace rig
