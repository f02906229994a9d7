#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

// The vibe's whole entry is `describeJuliet` (rig/catalogue/BlockCatalogue.h).
namespace rig
{
std::vector<ParamSpec> julietParams();
std::vector<ParamSpec> basicTremParams();
std::vector<ParamSpec> monolithTremParams();
std::vector<ParamSpec> rotaryParams();
std::vector<ParamSpec> supremeChorusParams();
} // namespace rig
