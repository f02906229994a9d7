#pragma once

#include "rig/model/Block.h"

namespace testcat
{
/** A block that passes audio through unchanged and can stand in for any catalogue entry. */
class PassThroughBlock : public rig::Block
{
public:
    using rig::Block::Block;
    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&, int, const rig::ProcessInfo&) override {}
};

/** Builds a parameter without naming every field. */
rig::ParamSpec param (const char* id, float min, float max, float def, const char* unit = "");
} // namespace testcat
