#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

namespace rig
{
std::vector<ParamSpec> volumeParams();
std::vector<ParamSpec> gainParams();
std::vector<ParamSpec> freezeParams();
} // namespace rig
