#pragma once

#include "rig/blocks/drive/DriveBlock.h"
#include "rig/blocks/drive/MoonVoice.h"

namespace rig
{
/**
    "od_moonshine": the mid-forward voice with a two-way gain switch ("+" drives less into a higher
    ceiling, "-" more into a lower one) and a clean blend that brings the dry signal in at the volume's
    level while the driven part steps back.
*/
class Moonshine : public DriveBlock
{
public:
    explicit Moonshine (const BlockType& blockType);

private:
    void setup() override;
    void clear() override;
    void update() override;
    void shape (int channel, float* samples, int numSamples) override;

    MoonVoice voice;
    float blendShare = 0.0f, cleanLevel = 1.0f;
};
} // namespace rig
