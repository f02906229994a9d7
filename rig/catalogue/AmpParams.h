#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

// Parameter lists of the types that shape the amplifier and cabinet sound. None of them has "canais":
// their blocks process both channels their own way.
namespace rig
{
std::vector<ParamSpec> captureParams();
std::vector<ParamSpec> impulseResponseParams();
std::vector<ParamSpec> britAmpParams();
std::vector<ParamSpec> twinAmpParams();

/** The five parameters both modelled 2x12 cabinets share. */
std::vector<ParamSpec> cabParams();
} // namespace rig
