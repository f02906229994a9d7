#pragma once

#include "rig/model/ParamSpec.h"

#include <initializer_list>
#include <vector>

// Every delay's list: the eight common parameters, the type's own, then "canais" defaulting to stereo.
namespace rig
{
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
