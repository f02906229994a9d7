#pragma once

#include "app/processor/StatusLine.h"

namespace ui
{
/** What the rig reported in the current interface language, one line a line: each key from the table, then
    the detail as it is. */
juce::String reportText (const rig::Report& report);

/** The news in the current interface language, one line a part: each key from the table with its detail as it
    is, and a text made whole elsewhere through `trAuto`, the one place its shapes are still read. */
juce::String statusText (const tv::StatusText& news);

/** The status line's news in the current interface language: a learned MIDI binding said from the table's
    words, any other news as `statusText` says it. */
juce::String statusText (const tv::StatusLine& status);
} // namespace ui
