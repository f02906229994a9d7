#pragma once

#include "ui/main/HeaderBar.h"

#include <limits>

namespace ui
{
/** Reaches the header's memory reading, which follows the test process itself and so may move at any tick. */
struct HeaderBarProbe
{
    HeaderBar& header;

    /** The memory is not read again while the test lasts: the tick that would read it never comes. */
    void holdMemoryReading() { header.tickCount = std::numeric_limits<int>::min(); }
    /** The name the preset box shows with its loading mark; empty when it shows none. */
    juce::String loadingName() const { return header.currentLook().waitingName; }
};
} // namespace ui
