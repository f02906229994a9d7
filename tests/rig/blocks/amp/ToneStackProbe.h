#pragma once

#include "rig/blocks/amp/engine/ToneStack.h"

namespace rig
{
/** Reads the pots the tone stack was last set to. */
struct ToneStackProbe
{
    const ToneStack& stack;

    const ToneStack::Pots& pots() const { return stack.current; }
};
} // namespace rig
