#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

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

/** The editor's own size, and where the window was last left: its saved place and the scale that place was
    taken at. */
struct WindowRequest
{
    int width, height;
    int x, y;
    double scale;
};

/** What one fitting of the main window asks of the application: the scale to show at, and where the window goes. */
struct WindowFit
{
    /** The scale the desktop shows everything at. */
    float scale = 1.0f;
    /** Whether `scale` is set on the desktop and kept in the holder's settings (`windowScaleKey`). */
    bool setScale = false;
    /** The window's bounds to take, in the desktop's scaled pixels; none where the window is only moved or stays. */
    std::optional<juce::Rectangle<int>> place;
    /** How far the window is moved, in the desktop's scaled pixels; none where it is placed or stays. */
    std::optional<juce::Point<int>> moveBy;

    /** True when the window already stands where it is fitted to. */
    bool settled() const { return ! place.has_value() && ! moveBy.has_value(); }
};

/**
    Fits the main window of `request` and its `frame` to the displays (`userAreas` in their own pixels, the primary
    one first). `shownScale` is the desktop's scale now, `first` whether the window is fitted for the first time,
    and `shown` the window's client area on the screen in physical pixels, none while the window system cannot
    say. The desktop's scale takes every window along, the dialogs, menus and choosers JUCE opens included, with
    their mouse and pictures: the first fitting sets the scale (`fittingScale`), and a later one only ever shrinks
    it, so that a frame measured late never makes the window grow past the screen it was fitted to. A new scale or
    an unknown place places the window; otherwise a window the window manager put elsewhere is moved by what it
    missed, and one within a pixel of its place stays.
*/
WindowFit windowFit (const WindowRequest& request, float shownScale, bool first,
                     std::optional<juce::Rectangle<int>> shown, const juce::Array<juce::Rectangle<int>>& userAreas,
                     juce::BorderSize<int> frame);
} // namespace tv
