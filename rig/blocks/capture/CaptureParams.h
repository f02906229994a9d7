#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

// The capture block has no "canais": it sums to mono and feeds the model one channel.
namespace rig
{
/** Where the capture block finds its parameters in its list; the capture tests check them against it. */
namespace captureParam
{
    enum : int { in, level, calibrate, interfaceDbu, normalise, captureType };
}

std::vector<ParamSpec> captureParams();
} // namespace rig
