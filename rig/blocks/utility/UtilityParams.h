#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

namespace rig
{
/**
    Where the volume, gain and freeze blocks find their parameters in their lists; their tests check them
    against it. The freeze is no FxBlock, so it names its own "canais".
*/
namespace utilityParam
{
    namespace volume { enum : int { volume, taper, pan, width }; }
    namespace gain { enum : int { gain }; }
    namespace freeze { enum : int { mode, effect, dry, channels }; }
} // namespace utilityParam

std::vector<ParamSpec> volumeParams();
std::vector<ParamSpec> gainParams();
std::vector<ParamSpec> freezeParams();
} // namespace rig
