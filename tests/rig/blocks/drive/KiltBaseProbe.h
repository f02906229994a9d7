#pragma once

#include "rig/blocks/drive/Kilt.h"

namespace rig
{
/** Reads the Kilt pedals' output level: a make-up gain after stages that are not linear, which their output
    cannot show apart from the stages' own shaping. */
struct KiltBaseProbe
{
    const KiltBase& block;

    float level() const { return block.outputLevel; }
};
} // namespace rig
