#pragma once

#include "rig/blocks/eq/GraphicLayout.h"
#include "rig/model/ParamSpec.h"

#include <vector>

namespace rig
{
/**
    Where the parametric equaliser finds its parameters in its list: the low cut, three per band (frequency,
    gain, Q), the high cut and the level. A graphic equaliser's band i is parameter i; its level and gain are
    found by id. The equaliser tests check every name here against the lists below.
*/
namespace parametricParam
{
    constexpr int numBands = 5;
    enum : int { lowCut, firstBand, highCut = firstBand + 3 * numBands, level };

    /** The frequency, gain and Q of band 0..4. */
    constexpr int frequency (int band) { return firstBand + 3 * band; }
    constexpr int gain (int band) { return firstBand + 3 * band + 1; }
    constexpr int q (int band) { return firstBand + 3 * band + 2; }
} // namespace parametricParam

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
