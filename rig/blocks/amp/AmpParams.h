#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

// The amplifiers have no "canais": their blocks process both channels their own way.
namespace rig
{
/** Where each amplifier finds its knobs in its list; the amplifier tests check every name here against them. */
namespace ampParam
{
    namespace brit { enum : int { volume, treble, bass, cut, master, level }; }
    namespace twin { enum : int { volume, bright, treble, middle, bass, master, level }; }
} // namespace ampParam

std::vector<ParamSpec> britAmpParams();
std::vector<ParamSpec> twinAmpParams();
} // namespace rig
