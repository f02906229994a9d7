#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tv
{
/** The saved window position's value that means "none yet": the window opens centred. */
inline constexpr int unsavedWindowPosition = -100;

/**
    Where the main window goes: centred in the primary display's user area when either saved coordinate is
    unset, otherwise at the saved place moved fully inside the user area of the display it overlaps most
    (the nearest display when it overlaps none). `userAreas` lists the displays, the primary one first.
*/
juce::Rectangle<int> placeWindow (int width, int height, int savedX, int savedY,
                                  const juce::Array<juce::Rectangle<int>>& userAreas);
} // namespace tv
