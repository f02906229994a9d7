#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

// The vibe's whole entry is `describeJuliet` (rig/catalogue/BlockCatalogue.h).
namespace rig
{
/**
    Where each modulation block finds its parameters in its list; "canais" is found by the base class. The
    modulation tests check every name here against the lists below.
*/
namespace modParam
{
    namespace juliet { enum : int { rate, depth, lag, dcv, wave, drift, rate2, ramp, sync }; }
    namespace basicTrem { enum : int { rate, depth, volume, shape, spread }; }
    namespace monolith { enum : int { depth, rate, div, shape, volume, mode, spread }; }
    namespace rotary { enum : int { volume, intensity, speed, room }; }
    namespace supreme { enum : int { speed, depth, time, dimension, vibrato }; }
} // namespace modParam

std::vector<ParamSpec> julietParams();
std::vector<ParamSpec> basicTremParams();
std::vector<ParamSpec> monolithTremParams();
std::vector<ParamSpec> rotaryParams();
std::vector<ParamSpec> supremeChorusParams();
} // namespace rig
