/*
 * Builds the parameter lists of the graphic and parametric equalisers. Entry order matters: a
 * graphic band is read by its position, and the parametric list has to match the parametricParam
 * indices.
 */
#include "rig/blocks/eq/EqParams.h"

#include "rig/model/ParamBuilders.h"

#include <cmath>

namespace rig
{
juce::String bandName (float frequency)
{
    // The cast drops the fraction, so 31.25 becomes "31 Hz".
    if (frequency < 1000.0f)
        return juce::String ((int) frequency) + " Hz";
    const auto kilohertz = frequency / 1000.0f;
    // Whole kilohertz print without a decimal: 16000 gives "16k Hz", while 6600 gives "6.6k Hz".
    const auto whole = std::floor (kilohertz) == kilohertz;
    return (whole ? juce::String ((int) kilohertz) : juce::String (kilohertz, 1)) + "k Hz";
}

std::vector<ParamSpec> graphicParams (const GraphicLayout& layout, bool withGain, juce::String levelName,
                                      float levelRange)
{
    std::vector<ParamSpec> list;
    for (size_t i = 0; i < layout.bands.size(); ++i)
        list.push_back (
            param ("b" + juce::String ((int) i), bandName (layout.bands[i]), -layout.range, layout.range, 0, 0, "dB"));
    // Added after the bands, so their indices stay the same with or without it.
    if (withGain)
        list.push_back (param ("gain", "Gain", -12, 12, 0, 0, "dB"));
    list.push_back (param ("level", std::move (levelName), -levelRange, levelRange, 0, 0, "dB"));
    list.push_back (channelsParam (false));
    return list;
}

std::vector<ParamSpec> describeEqParametric()
{
    static constexpr float fMin[] = { 40, 100, 300, 1000, 2000 };
    static constexpr float fMax[] = { 500, 2000, 5000, 10000, 16000 };
    static constexpr float fDef[] = { 100, 400, 1000, 3000, 8000 };
    static constexpr float fCen[] = { 150, 500, 1200, 3000, 6000 };

    std::vector<ParamSpec> list { param ("lowcut", "Low cut", 20, 500, 20, 100, "Hz") };
    for (int band = 0; band < 5; ++band)
    {
        // Ids count from 1 while band counts from 0: band 2 makes f3, g3 and q3, at indices 7, 8
        // and 9.
        const juce::String n (band + 1);
        list.push_back (param ("f" + n, "Freq " + n, fMin[band], fMax[band], fDef[band], fCen[band], "Hz"));
        list.push_back (param ("g" + n, "Ganho " + n, -15, 15, 0, 0, "dB"));
        list.push_back (param ("q" + n, "Q " + n, 0.3f, 8, 1, 1.2f, ""));
    }
    // Lands at index 16, after the low cut and five groups of three.
    list.push_back (param ("highcut", "High cut", 1000, 20000, 20000, 6000, "Hz"));
    list.push_back (param ("level", "Nivel", -24, 12, 0, 0, "dB"));
    list.push_back (channelsParam (false));
    return list;
}
} // namespace rig
