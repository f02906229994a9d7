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

/** The holder's setting that keeps the editor's scale across runs. */
inline constexpr const char* windowScaleKey = "windowScale";

/** Room kept above a window for the title bar the window manager adds outside it. */
inline constexpr int titleBarAllowance = 40;

/**
    The one scale the whole editor of that size is shown at in `userArea`: 1 where it fits with its title bar,
    else small enough to fit. A scale kept from an earlier run (`savedScale`, ignored unless above 0 and at
    most 1) is used again when it still fits.
*/
float fittingScale (int width, int height, juce::Rectangle<int> userArea, double savedScale);
} // namespace tv
