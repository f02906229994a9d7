#pragma once

#include "ui/main/HeaderBar.h"

namespace ui
{
/** Reads and holds the header's memory reading, which follows the test process itself and so may move at any
    tick. */
struct HeaderBarProbe
{
    HeaderBar& header;

    /** The memory bar's share of the machine (0 before the first reading) and the process's figure in MiB. */
    float memoryFraction() const { return header.memFraction; }
    double memoryMiB() const { return header.memMiB; }

    /** From now on every reading of the memory, which still runs on its ticks, finds the figure shown now;
        `reads` counts the readings. */
    void holdMemoryReading (int& reads)
    {
        const platform::MemoryFigures held { header.memMiB, platform::readMemoryFigures().totalMiB };
        header.memoryReader = [held, &reads] {
            ++reads;
            return held;
        };
    }
};
} // namespace ui
