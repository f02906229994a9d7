#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

namespace rig
{
/**
    Where each pitch block finds its parameters in its list; the pitch tests check every name here against the
    lists below. The pitch jump is no FxBlock, so it names its own "canais".
*/
namespace pitchParam
{
    namespace octaver { enum : int { dry, sub, up }; }
    namespace jump { enum : int { interval, time, returnTime, mix, mode, engine, channels }; }
    namespace pedal { enum : int { mode, position, mix, engine }; }
} // namespace pitchParam

std::vector<ParamSpec> octaverParams();
std::vector<ParamSpec> pitchJumpParams();
std::vector<ParamSpec> pitchPedalParams();
} // namespace rig
