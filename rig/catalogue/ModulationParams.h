#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

// Parameter lists of the modulation and pitch types. The vibe's whole entry is `describeJuliet` (BlockCatalogue.h).
namespace rig
{
std::vector<ParamSpec> julietParams();
std::vector<ParamSpec> basicTremParams();
std::vector<ParamSpec> monolithTremParams();
std::vector<ParamSpec> rotaryParams();
std::vector<ParamSpec> supremeChorusParams();
std::vector<ParamSpec> octaverParams();
std::vector<ParamSpec> pitchJumpParams();
std::vector<ParamSpec> pitchPedalParams();
} // namespace rig
