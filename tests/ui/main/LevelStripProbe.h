#pragma once

#include "ui/main/LevelStrip.h"

namespace ui
{
/** Reaches a level strip's knob, meters, routing line and areas, which the tests turn, read and measure. */
struct LevelStripProbe
{
    LevelStrip& strip;

    juce::Slider& gainKnob() { return strip.gainKnob; }
    /** The knob's value as its caption shows it. */
    static juce::String gainText (double valueDb) { return LevelStrip::gainText (valueDb); }
    /** The meters the next paint shows. */
    std::vector<LevelStrip::Bar> bars() const { return strip.bars(); }
    /** The line under the title. */
    juce::String routingText() const { return strip.routingText(); }
    juce::Rectangle<int> meterArea() const { return strip.meterArea; }
    juce::Rectangle<int> knobArea() const { return strip.knobArea; }
};
} // namespace ui
