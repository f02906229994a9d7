#pragma once

#include "rig/blocks/utility/engine/SpectralFreeze.h"
#include "rig/model/Block.h"

#include <array>

namespace rig
{
/**
    "util_freeze": switching the block on takes a snapshot of the input's spectrum and sustains it, faded in
    over the mode's attack; switching it off fades the sustained sound out over the mode's release. The live
    signal goes on throughout, at the "dry" level while the freeze sounds. It runs whether on or off and reads
    its own on flag; in mono one engine freezes the average of both channels.
*/
class FreezeBlock : public Block
{
public:
    explicit FreezeBlock (const BlockType& blockType) : Block (blockType) {}

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info) override;

private:
    double sampleRate = 48000.0;
    std::array<SpectralFreeze, 2> engines;
    float level = 0.0f;
    bool wasOn = false;
};
} // namespace rig
