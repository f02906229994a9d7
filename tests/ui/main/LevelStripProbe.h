#pragma once

#include "ui/main/LevelStrip.h"

namespace ui
{
/** Reaches a level strip's knob and areas, which the tests turn and measure. */
struct LevelStripProbe
{
    LevelStrip& strip;

    juce::Slider& gainKnob() { return strip.gainKnob; }
    juce::Rectangle<int> meterArea() const { return strip.meterArea; }
    juce::Rectangle<int> knobArea() const { return strip.knobArea; }
};
} // namespace ui
