#pragma once

#include "rig/model/ParamSpec.h"

#include <initializer_list>
#include <vector>

// Every delay's list: the eight common parameters, the type's own, then "canais" defaulting to stereo.
namespace rig
{
/**
    Where each delay finds its parameters in its list. Every delay starts with the same eight; the tape keeps
    its four controls where the others keep filter, grit and modulation. The delay tests check every name here
    against the lists below.
*/
namespace delayParam
{
    enum : int { time, sync, repeats, mix, filter, grit, speed, depth, firstOwn };
    enum : int { age = filter, bias = grit, crinkle = speed, wow = depth };

    namespace digital { enum : int { smear = firstOwn, highPass, dynamics }; }
    namespace dual { enum : int { ratio = firstOwn, repeats2, repeats2Tracks, mix2, mix2Tracks, highPass, config }; }
    namespace tape { enum : int { lowEnd = firstOwn, tapeSpeed }; }
    namespace swell { enum : int { rise = firstOwn, smear, highPass }; }
    namespace reverse { enum : int { smear = firstOwn, highPass }; }
    namespace pingPong { enum : int { pattern = firstOwn, smear, highPass }; }
} // namespace delayParam

/** The tempo divisions of the delays' "sync": free time, then beat fractions. */
const juce::StringArray& syncChoices();

/** "time", "sync", "repeats", "mix", then the tape's four controls when `tape`, else filter, grit and modulation. */
std::vector<ParamSpec> commonParams (bool tape, float timeMs);

ParamSpec smearParam();
ParamSpec highPassParam();

/** `base`, then `extra`, then "canais" defaulting to stereo. */
std::vector<ParamSpec> withTail (std::vector<ParamSpec> base, std::initializer_list<ParamSpec> extra);

std::vector<ParamSpec> digitalDelayParams();
std::vector<ParamSpec> dualDelayParams();
std::vector<ParamSpec> tapeDelayParams();
std::vector<ParamSpec> swellDelayParams();
std::vector<ParamSpec> reverseDelayParams();
std::vector<ParamSpec> pingPongDelayParams();
} // namespace rig
