#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

namespace rig
{
std::vector<ParamSpec> squeezeCompParams();
std::vector<ParamSpec> fetCompParams();
std::vector<ParamSpec> optoCompParams();
} // namespace rig
