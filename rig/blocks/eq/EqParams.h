#pragma once

#include "rig/blocks/eq/GraphicLayout.h"
#include "rig/model/ParamSpec.h"

#include <vector>

namespace rig
{
/**
    A graphic equaliser's list: one band slider "b0", "b1"... per band of `layout` over the layout's range,
    then "gain" (+-12 dB) when `withGain`, then "level" named `levelName` over +-`levelRange`, then "canais".
*/
std::vector<ParamSpec> graphicParams (const GraphicLayout& layout, bool withGain, juce::String levelName,
                                      float levelRange);

/** The band label of a graphic equaliser: "31 Hz" below 1 kHz, "1.6k Hz" or "16k Hz" above. */
juce::String bandName (float frequency);

/** The five-band parametric equaliser's list. */
std::vector<ParamSpec> describeEqParametric();
} // namespace rig
