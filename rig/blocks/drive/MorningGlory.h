#pragma once

#include "rig/blocks/drive/DriveBlock.h"
#include "rig/blocks/drive/GloryVoice.h"

namespace rig
{
/** "od_glory": the transparent overdrive voice on its own, with a switch that brings its high cut down. */
class MorningGlory : public DriveBlock
{
public:
    explicit MorningGlory (const BlockType& blockType);

private:
    void setup() override;
    void clear() override;
    void update() override;
    void shape (int channel, float* samples, int numSamples) override;

    GloryVoice voice;
};
} // namespace rig
