#pragma once

#include "rig/blocks/drive/DriveBlock.h"
#include "rig/blocks/drive/GloryVoice.h"
#include "rig/dsp/Biquad.h"

namespace rig
{
/**
    "od_wanderer": two drive channels in series, each with its own switch. Channel 1 is the transparent
    voice; channel 2 thins the lows, pushes a mid peak into an asymmetric clip and keeps a little of the
    clean signal at low gain. The order switch decides which one the other drives.
*/
class Wanderer : public DriveBlock
{
public:
    explicit Wanderer (const BlockType& blockType);

private:
    void setup() override;
    void clear() override;
    void update() override;
    void shape (int channel, float* samples, int numSamples) override;

    void runChannel2 (int channel, float* samples, int numSamples) noexcept;

    struct Channel2
    {
        OnePole bassSplit, clipSmoothing, toneSplit, inputHighPass;
        Biquad midPeak;
    };

    GloryVoice voice;
    std::array<Channel2, 2> second;
    float clipGain2 = 70.0f * 0.25f + 1.0f, cleanShare2 = 0.6f, trebleGain2 = 1.0f, level2 = 1.0f;
    bool plus = false, designedPlus = false, designed = false;
    bool channel1On = true, channel2On = false, channel2First = false;
};
} // namespace rig
