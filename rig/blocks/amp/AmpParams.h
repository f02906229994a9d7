#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

// The amplifiers have no "canais": their blocks process both channels their own way.
namespace rig
{
std::vector<ParamSpec> britAmpParams();
std::vector<ParamSpec> twinAmpParams();
} // namespace rig
