#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

namespace rig
{
/** Where the volume and gain blocks find their parameters in their lists; their tests check them against it. */
namespace utilityParam
{
    namespace volume { enum : int { volume, taper, pan, width }; }
    namespace gain { enum : int { gain }; }
} // namespace utilityParam

std::vector<ParamSpec> volumeParams();
std::vector<ParamSpec> gainParams();
std::vector<ParamSpec> freezeParams();
} // namespace rig
