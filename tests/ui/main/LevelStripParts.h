#pragma once

#include "tests/ui/support/ChildById.h"
#include "ui/main/LevelStrip.h"

namespace testing_support
{
inline juce::Slider& gainKnobOf (const ui::LevelStrip& strip)
{
    return childById<juce::Slider> (strip, "knob.gain", "the level strip");
}

/** Where a strip's meters stand: under the title and its routing line, inside the margins, above the knob. */
inline juce::Rectangle<int> meterRegionOf (const ui::LevelStrip& strip)
{
    return juce::Rectangle<int>::leftTopRightBottom (8, 52, strip.getWidth() - 8, gainKnobOf (strip).getY() - 4);
}
} // namespace testing_support
