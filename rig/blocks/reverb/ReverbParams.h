#pragma once

#include "rig/model/BlockType.h"

#include <initializer_list>
#include <vector>

// Every reverb's list: decay, pre-delay, mix, (tone,) mod and low end, the type's own, then "canais" (stereo).
namespace rig
{
/** A reverb's decay time range and default, in seconds. */
struct DecayRange
{
    float min;
    float max;
    float def;
};

/** The parameters all reverbs share; "tone" only when `withTone`. */
std::vector<ParamSpec> commonReverbParams (DecayRange decayRange, bool withTone);

/** The shimmer's nine pitch intervals. */
const juce::StringArray& shiftNames();

std::vector<ParamSpec> cloudReverbParams();
std::vector<ParamSpec> springReverbParams();
std::vector<ParamSpec> plateReverbParams();
std::vector<ParamSpec> hallReverbParams();
std::vector<ParamSpec> chamberReverbParams();
std::vector<ParamSpec> roomReverbParams();
std::vector<ParamSpec> shimmerReverbParams();
std::vector<ParamSpec> glitzReverbParams();
} // namespace rig
