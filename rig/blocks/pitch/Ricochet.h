#pragma once

#include "rig/blocks/pitch/engine/DualEngine.h"
#include "rig/model/Block.h"

#include <array>

namespace rig
{
/**
    "pitch_ricochet": a pitch jump played by switching the block. It runs whether on or off and reads its own
    on flag: latched ("Trava") it glides to the interval while on and back while off; as a ricochet
    ("Ricochete") every switch, either way, glides up and straight back down. The shifted copy fades in over
    the first twelfth of the glide, so at rest the output is the input itself.
*/
class Ricochet : public Block
{
public:
    explicit Ricochet (const BlockType& blockType) : Block (blockType) {}

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info) override;

private:
    double sampleRate = 48000.0;
    std::array<DualEngine, 2> engines;
    float level = 0.0f;
    float target = 0.0f;
    bool lastOn = false;
};
} // namespace rig
