#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

// Cabinet lists have no "canais": their blocks process both channels their own way.
namespace rig
{
/** Where the cabinet blocks find their parameters in their lists; the cabinet tests check them against them. */
namespace impulseParam
{
    enum : int { lowCut, highCut, level, mix };
}
namespace cabParam
{
    enum : int { mic, distance, lowCut, highCut, level };
}

std::vector<ParamSpec> impulseResponseParams();
/** The five parameters both modelled 2x12 cabinets share. */
std::vector<ParamSpec> cabParams();
} // namespace rig
