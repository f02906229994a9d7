#pragma once

#include "app/processor/StatusLine.h"

namespace ui
{
/** A report or a piece of news in the current interface language, one line a line: each key from the table
    with the paths and causes its marks stand for put in, then the detail as it is. */
juce::String reportText (const rig::Report& report);

/** The status line's news in the current interface language: a learned MIDI binding said from the table's
    words, any other news as `reportText` says it. */
juce::String statusText (const tv::StatusLine& status);
} // namespace ui
