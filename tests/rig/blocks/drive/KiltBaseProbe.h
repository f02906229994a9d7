#pragma once

#include "rig/blocks/drive/Kilt.h"

namespace rig
{
/** Reads the Kilt pedals' drive and level. */
struct KiltBaseProbe
{
    const KiltBase& block;

    float drive() const { return block.driveGain; }
    float level() const { return block.outputLevel; }
};
} // namespace rig
