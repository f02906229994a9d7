#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

namespace rig
{
std::vector<ParamSpec> octaverParams();
std::vector<ParamSpec> pitchJumpParams();
std::vector<ParamSpec> pitchPedalParams();
} // namespace rig
