#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace platform
{
/**
    What the desktop takes around the program's windows, read from the X server JUCE opened. JUCE 7 gives every
    display's whole area as its user area on Linux, and knows a window's frame only from window managers that
    announce it; both are read here as the desktop sets them. Message thread.
*/
struct DesktopFrame
{
    /** The desktop's work area ("_NET_WORKAREA" of the current desktop: the screen less its panels and docks),
        in physical pixels; none where the desktop sets none. */
    static std::optional<juce::Rectangle<int>> workArea();

    /** The frame a window manager put round the peer's window (title bar and borders), in physical pixels,
        measured from the window's place inside the top-level window that holds it; none while the window is not
        held by a frame (not yet mapped, or no window manager runs). */
    static std::optional<juce::BorderSize<int>> frameOf (juce::ComponentPeer& peer);

    /** Where the peer's window is on the screen, in physical pixels; none when the server cannot say. */
    static std::optional<juce::Rectangle<int>> screenBoundsOf (juce::ComponentPeer& peer);
};
} // namespace platform
