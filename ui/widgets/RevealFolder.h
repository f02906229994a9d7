#pragma once

#include <juce_core/juce_core.h>

namespace ui
{
/** The command that opens a folder in the desktop's file manager: the opener and the folder as its own
    argument, never a shell line, so no character of the path can change what runs. */
juce::StringArray revealCommand (const juce::File& folder);

/** Creates the folder when missing and opens it in the file manager; false when the opener cannot start.
    Message thread. */
bool revealFolder (const juce::File& folder);
} // namespace ui
