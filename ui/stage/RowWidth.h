#pragma once

#include <juce_core/juce_core.h>

namespace ui
{
/** Hands out widths from what is left of a row, so items shrink on a narrow view. */
struct RowWidth
{
    int rest;

    int take (int limit)
    {
        const int width = juce::jlimit (0, juce::jmax (rest, 0), limit);
        rest -= width;
        return width;
    }
};
} // namespace ui
