#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

// The capture block has no "canais": it sums to mono and feeds the model one channel.
namespace rig
{
std::vector<ParamSpec> captureParams();
} // namespace rig
