#pragma once

#include "rig/model/Block.h"

namespace rig
{
/**
    Stands in for an entry whose block class does not exist yet: the audio passes unchanged, with no latency.
    The catalogue test lists every entry still built from it.
*/
class PassThroughBlock final : public Block
{
public:
    using Block::Block;

    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&, int, const ProcessInfo&) override {}
};
} // namespace rig
