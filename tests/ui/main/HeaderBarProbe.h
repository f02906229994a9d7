#pragma once

#include "ui/main/HeaderBar.h"

namespace ui
{
/** Reaches the header's memory reading, which follows the test process itself and so may move at any tick, and the
    preset box's loading mark. */
struct HeaderBarProbe
{
    HeaderBar& header;

    /** From now on every reading of the memory, which still runs on its ticks, finds the figure shown now;
        `reads` counts the readings. */
    void holdMemoryReading (int& reads)
    {
        const platform::MemoryFigures held { header.memoryMiB(), platform::readMemoryFigures().totalMiB };
        header.memoryReader = [held, &reads] {
            ++reads;
            return held;
        };
    }
    /** The name the preset box shows with its loading mark; empty when it shows none. */
    juce::String waitingName() const { return header.currentLook().waitingName; }
};
} // namespace ui
