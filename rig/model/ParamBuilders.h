#pragma once

#include "rig/model/ParamSpec.h"

#include <initializer_list>
#include <vector>

namespace rig
{
/** A continuous parameter; the arguments follow the columns of a parameter table. */
ParamSpec param (juce::String id, juce::String name, float min, float max, float def, float centre, juce::String unit);

/** A choice parameter over `choices`, ranging 0 to count - 1. */
ParamSpec choice (juce::String id, juce::String name, float def, juce::StringArray choices);

/** An on/off switch, ranging 0 to 1. */
ParamSpec toggle (juce::String id, juce::String name, float def);

/** "canais", the mono/stereo choice every effect type ends its list with; defaults to "Estereo" when `stereo`. */
ParamSpec channelsParam (bool stereo);

/** `base`, then `extra` in order, then the channels parameter defaulting to stereo. */
std::vector<ParamSpec> withChannels (std::vector<ParamSpec> base, std::initializer_list<ParamSpec> extra);
} // namespace rig
