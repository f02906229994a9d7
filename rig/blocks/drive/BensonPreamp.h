#pragma once

#include "rig/blocks/drive/DriveBlock.h"
#include "rig/dsp/Biquad.h"

namespace rig
{
/**
    "od_benson": a valve preamp in a pedal. Bass and treble shelves shape what reaches two biased
    stages whose negative half limits early and softly, like a triode running into grid current; a
    coupling high-pass between them and a scooped 520 Hz band after them give the amplifier's voice.
*/
class BensonPreamp : public DriveBlock
{
public:
    explicit BensonPreamp (const BlockType& blockType);

private:
    void setup() override;
    void clear() override;
    void update() override;
    void pre (int channel, float* samples, int numSamples) override;
    void shape (int channel, float* samples, int numSamples) override;

    struct Channel
    {
        Biquad bassShelf, trebleShelf, midCut;
        OnePole interStageHighPass, smoothing;
    };

    std::array<Channel, 2> channels;
    float driveGain = 10.0f, outputLevel = 1.0f;
    float designedBassDb = -100.0f, designedTrebleDb = -100.0f;
};
} // namespace rig
