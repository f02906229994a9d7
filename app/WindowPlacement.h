#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tv
{
/** The saved window position's value that means "none yet": the window opens centred. */
inline constexpr int unsavedWindowPosition = -100;

/** The frame assumed round the window until the window manager's is known: a title bar above it. */
inline const juce::BorderSize<int> assumedWindowFrame { 40, 0, 0, 0 };

/**
    Where the main window's client area goes: with its frame (title bar and borders) centred in the primary
    display's user area when either saved coordinate is unset, otherwise at the saved place moved so that the
    window and its frame lie inside the user area of the display it overlaps most (the nearest display when it
    overlaps none). `userAreas` lists the displays, the primary one first.
*/
juce::Rectangle<int> placeWindow (int width, int height, int savedX, int savedY,
                                  const juce::Array<juce::Rectangle<int>>& userAreas,
                                  juce::BorderSize<int> frame = {});

/** The holder's setting that keeps the editor's scale across runs. */
inline constexpr const char* windowScaleKey = "windowScale";

/** The scale a window's saved place was taken at: `savedScale` when it is one (above 0 and at most 1), else 1. */
double keptScale (double savedScale);

/**
    The one scale the whole program is shown at, its editor and its dialogs alike, on the display the window opens
    on: the primary one when either saved coordinate is unset, else the one holding most of the window at its saved
    place and scale (the saved coordinates count the pixels of that scale), the nearest when none holds any. The
    scale is 1 where an editor of that size fits there inside its window's `frame`, else small enough to fit. A
    scale kept from an earlier run (`keptScale`) is used again when it still fits.
    `userAreas` lists the displays in their own pixels, the primary one first.
*/
float fittingScale (int width, int height, int savedX, int savedY, double savedScale,
                    const juce::Array<juce::Rectangle<int>>& userAreas, juce::BorderSize<int> frame = assumedWindowFrame);
} // namespace tv
