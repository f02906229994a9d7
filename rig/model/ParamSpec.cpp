/*
 * Turns a parameter's value into display text and its limits into a control range. Both test for
 * choices first, then for a toggle, and only then treat the value as continuous, where the unit
 * picks the text and the centre shapes the travel.
 */
#include "rig/model/ParamSpec.h"

#include <cmath>

namespace rig
{
namespace
{
    juce::String withDecimals (float v, int decimals) { return juce::String (v, decimals); }
    juce::String rounded (float v) { return juce::String (juce::roundToInt (v)); }
    juce::String plusSign (float v) { return v > 0.0f ? "+" : ""; }

    juce::String formatHz (float v)
    {
        // 2500 reads "2.50 kHz" and 12500 reads "12.5 kHz".
        if (v >= 1000.0f)
            return withDecimals (v / 1000.0f, v < 10000.0f ? 2 : 1) + " kHz";
        if (v < 10.0f)
            return withDecimals (v, 2) + " Hz";
        return rounded (v) + " Hz";
    }

    juce::String formatMs (float v)
    {
        if (v >= 1000.0f)
            return withDecimals (v / 1000.0f, 2) + " s";
        if (v < 10.0f)
            return withDecimals (v, 1) + " ms";
        return rounded (v) + " ms";
    }
} // namespace

juce::String ParamSpec::format (float v) const
{
    if (! choices.isEmpty())
    {
        // Rounded to the nearest index and held inside the list: with three choices, 1.6 and 7
        // both give the last.
        const auto index = juce::jlimit (0L, (long) choices.size() - 1, std::lround (v));
        return choices[(int) index];
    }
    if (toggle)
        return v > 0.5f ? "On" : "Off";

    if (unit == "Hz")
        return formatHz (v);
    if (unit == "ms")
        return formatMs (v);
    if (unit == "s")
        return (v < 10.0f ? withDecimals (v, 1) : juce::String ((double) v)) + " s";
    if (unit == "dB" || unit == "dBu")
        return plusSign (v) + withDecimals (v, 1) + " " + unit;
    if (unit == "knob")
        return withDecimals (v, 1);
    if (unit == "%")
        return rounded (v) + "%";
    if (unit == "x")
        return withDecimals (v, 1) + ":1";
    if (unit == "st")
        return plusSign (v) + rounded (v) + " st";
    return withDecimals (v, 2);
}

juce::NormalisableRange<float> ParamSpec::range() const
{
    if (! choices.isEmpty())
        return { 0.0f, (float) (choices.size() - 1), 1.0f, 1.0f };
    if (toggle)
        return { 0.0f, 1.0f, 1.0f, 1.0f };

    float skew = 1.0f;
    // JUCE maps a value's proportion p of the range to p^skew, so this solves p^skew = 0.5 for the
    // centre: 25 in 0 to 100 gives 0.5. A centre on or outside a limit would break the logarithms,
    // so the range stays linear.
    if (min < centre && centre < max)
        skew = (float) (std::log (0.5) / std::log ((double) (centre - min) / (double) (max - min)));
    return { min, max, 0.0f, skew, false };
}
} // namespace rig
