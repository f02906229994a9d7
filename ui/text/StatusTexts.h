#pragma once

#include "app/processor/StatusLine.h"

namespace ui
{
/** The status line's news in the current interface language: a learned MIDI binding said from the table's
    words, any other text through `trAuto`. */
juce::String statusText (const tv::StatusLine& status);
} // namespace ui
