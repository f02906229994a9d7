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

    /** Announces the peer's window's place inside its frame as the frame round it ("_NET_FRAME_EXTENTS"), in
        physical pixels, where the window manager announces none. JUCE asks for a window's place by its frame when
        it knows the frame, and by the window's own corner otherwise, which such a window manager (twm) takes as
        the corner of the frame's inside: each time JUCE set its window's place again (it does after the window
        has drawn nothing for a few seconds) the window would come down by a title bar. */
    static void announceFrame (juce::ComponentPeer& peer);

    /** Where the peer's window is on the screen, in physical pixels; none when the server cannot say. */
    static std::optional<juce::Rectangle<int>> screenBoundsOf (juce::ComponentPeer& peer);
};
} // namespace platform
