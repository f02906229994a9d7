#pragma once

#include "ui/widgets/LongPress.h"

namespace ui
{
/** Reads where a long press's current touch began. */
struct LongPressProbe
{
    const LongPress& longPress;

    /** In screen coordinates. */
    juce::Point<float> pressPosition() const { return longPress.pressPosition; }
};
} // namespace ui
