#pragma once

#include <juce_core/juce_core.h>

namespace ui
{
/** What the browser highlights for a selected block: its type, its loaded file and its model choice. */
struct BrowserMarks
{
    juce::String typeId;
    juce::String file;
    int typeValue = -1;

    bool operator== (const BrowserMarks&) const = default;
};
} // namespace ui
