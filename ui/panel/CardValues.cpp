#include "ui/panel/CardValues.h"

#include "ui/text/Translation.h"

#include <cmath>

namespace ui::cardValues
{
float knobSkew (float min, float max, float centre)
{
    if (! (min < centre && centre < max))
        return 1.0f;
    return std::log (0.5f) / std::log ((centre - min) / (max - min));
}

namespace
{
/** The skew of a knob from min to max with `centre` at its middle. */
double centredSkew (double min, double max, double centre) { return std::log (0.5) / std::log ((centre - min) / (max - min)); }
} // namespace

double releaseSkew() { return centredSkew (5.0, 1000.0, 100.0); }

double crossoverSkew() { return centredSkew (40.0, 12000.0, 800.0); }

juce::String whole (double v)
{
    // nearbyint follows the default rounding mode, which takes halves to even.
    return juce::String ((juce::int64) std::nearbyint (v));
}

juce::String decibels (double v) { return juce::String (v, 1) + " dB"; }

juce::String milliseconds (double v) { return whole (v) + " ms"; }

juce::String side (double v)
{
    if (v == 0.0)
        return "C";
    return (v < 0.0 ? "L" : "R") + whole (std::abs (v));
}

juce::String width (double v)
{
    if (v <= 0.5)
        return tr ("Mono");
    return whole (v) + "%";
}

juce::String splitBalance (double v)
{
    if (v == 0.0)
        return "A = B";
    return (v < 0.0 ? "A " : "B ") + whole (std::abs (v)) + "%";
}

juce::String crossover (double v)
{
    if (v < 1000.0)
        return whole (v) + " Hz";
    return juce::String (v / 1000.0, 2) + " kHz";
}
} // namespace ui::cardValues
