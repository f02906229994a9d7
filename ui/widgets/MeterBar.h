#pragma once

#include "ui/look/Colours.h"

#include <juce_graphics/juce_graphics.h>

namespace ui
{
/** A horizontal level bar on a linear -60..0 dB scale: green to -18 dB, yellow-green to -6 dB, amber to -0.05 dB,
    red above. The peak and the flag are part of the shape callers share with the level strips; the bar ignores
    them. */
void paintMeterBar (juce::Graphics& g, juce::Rectangle<float> area, float levelDb, float peakDb, bool clipped);
} // namespace ui
