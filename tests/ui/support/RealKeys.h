#pragma once

#include <juce_core/juce_core.h>

namespace testing_support
{
/** Types `text` (lower-case letters, digits and spaces) on the X display as a keyboard would, key down and up
    through the X server, to whichever window holds the X input focus; false without a display. */
bool typeOnDisplay (const juce::String& text);
/** Presses and releases the Return key on the X display. */
bool pressReturnOnDisplay();
} // namespace testing_support
