#pragma once

#include "rig/model/BlockType.h"

#include <initializer_list>
#include <vector>

// Every reverb's list: decay, pre-delay, mix, (tone,) mod and low end, the type's own, then "canais" (stereo).
namespace rig
{
/**
    Where each reverb finds its parameters in its list. The reverb tests check every name here against the
    lists below.
*/
namespace reverbParam
{
    // Every reverb with a tone control starts with these six.
    enum : int { decay, predelay, mix, tone, mod, lowEnd, firstOwn };

    namespace cloud { enum : int { diffusion = firstOwn }; }
    namespace spring { enum : int { dwell = firstOwn, springs }; }
    namespace plate { enum : int { size = firstOwn }; }
    namespace hall { enum : int { size = firstOwn, mid }; }
    namespace chamber { enum : int { colour = firstOwn, size, diffusion }; }
    namespace room { enum : int { size = firstOwn, diffusion }; }
    namespace shimmer { enum : int { shift1 = firstOwn, shift2, amount, mode }; }
    // The sparkle reverb has no tone control, so its list runs one shorter at the start.
    namespace glitz { enum : int { decay, predelay, mix, mod, lowEnd, bloom, feedback, lowCut, highCut }; }
} // namespace reverbParam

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
