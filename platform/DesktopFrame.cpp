#include "platform/JucesDisplay.h"

#include "platform/DesktopFrame.h"

#include <X11/Xatom.h>

namespace platform
{
namespace
{
/** The first `count` 32-bit values of a CARDINAL property of `window`; empty when it has fewer. */
std::vector<long> cardinals (::Display* display, ::Window window, const char* name, long offset, long count)
{
    std::vector<long> values;
    const auto atom = XInternAtom (display, name, True);
    if (atom == None)
        return values;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (display, window, atom, offset, count, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success
        && type == XA_CARDINAL && format == 32 && items == (unsigned long) count && data != nullptr)
    {
        // Xlib hands 32-bit items over as longs.
        const auto* longs = reinterpret_cast<const long*> (data);
        values.assign (longs, longs + count);
    }
    if (data != nullptr)
        XFree (data);
    return values;
}

/** `query` asked of JUCE's display under its lock; none without a display. */
template <typename Query>
auto askDisplay (Query&& query) -> decltype (query ((::Display*) nullptr))
{
    auto* display = jucesDisplay();
    if (display == nullptr)
        return std::nullopt;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    return query (display);
}

/** The window's size, and its place in the coordinates of `relativeTo`; none when the server cannot say. */
std::optional<juce::Rectangle<int>> placeIn (::Display* display, ::Window window, ::Window relativeTo)
{
    XWindowAttributes attributes {};
    int x = 0, y = 0;
    ::Window child = 0;
    if (XGetWindowAttributes (display, window, &attributes) == 0
        || ! XTranslateCoordinates (display, window, relativeTo, 0, 0, &x, &y, &child))
        return std::nullopt;
    return juce::Rectangle<int> (x, y, attributes.width, attributes.height);
}
/** Where a window manager's frame holds a window: the window's place inside the frame (measured from the frame's
    inside) and the width of the frame's own border. */
struct HeldInFrame
{
    juce::BorderSize<int> inside;
    int frameBorder = 0;
};

/** None while the window is not held by a frame (not yet mapped, or no window manager runs). */
std::optional<HeldInFrame> heldInFrame (::Display* display, ::Window window)
{
    // Up to the window the root holds: the window manager's frame, or the window itself without one.
    const auto root = DefaultRootWindow (display);
    ::Window top = window;
    for (int depth = 0; depth < 16; ++depth)
    {
        ::Window rootReturn = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, top, &rootReturn, &parent, &children, &count) == 0)
            return std::nullopt;
        if (children != nullptr)
            XFree (children);
        if (parent == root || parent == 0)
            break;
        top = parent;
    }
    if (top == window)
        return std::nullopt;

    XWindowAttributes frame {};
    const auto client = placeIn (display, window, top);
    if (! client.has_value() || XGetWindowAttributes (display, top, &frame) == 0)
        return std::nullopt;
    return HeldInFrame { { client->getY(), client->getX(), juce::jmax (0, frame.height - client->getBottom()),
                           juce::jmax (0, frame.width - client->getRight()) },
                         frame.border_width };
}
} // namespace

std::optional<juce::Rectangle<int>> DesktopFrame::workArea()
{
    return askDisplay ([] (::Display* display) -> std::optional<juce::Rectangle<int>> {
        const auto root = DefaultRootWindow (display);
        const auto current = cardinals (display, root, "_NET_CURRENT_DESKTOP", 0, 1);
        const long desktop = current.empty() ? 0 : current.front();
        auto area = cardinals (display, root, "_NET_WORKAREA", 4 * desktop, 4);
        if (area.empty() && desktop != 0)
            area = cardinals (display, root, "_NET_WORKAREA", 0, 4);
        if (area.empty() || area[2] <= 0 || area[3] <= 0)
            return std::nullopt;
        return juce::Rectangle<int> ((int) area[0], (int) area[1], (int) area[2], (int) area[3]);
    });
}

std::optional<juce::BorderSize<int>> DesktopFrame::frameOf (juce::ComponentPeer& peer)
{
    return askDisplay ([&peer] (::Display* display) -> std::optional<juce::BorderSize<int>> {
        const auto held = heldInFrame (display, (::Window) peer.getNativeHandle());
        if (! held.has_value())
            return std::nullopt;
        // The frame's own border lies outside its size.
        const int border = held->frameBorder;
        const auto& inside = held->inside;
        return juce::BorderSize<int> (inside.getTop() + border, inside.getLeft() + border, inside.getBottom() + border,
                                      inside.getRight() + border);
    });
}

void DesktopFrame::announceFrame (juce::ComponentPeer& peer)
{
    askDisplay ([&peer] (::Display* display) -> std::optional<bool> {
        const auto window = (::Window) peer.getNativeHandle();
        // A window manager's own announcement stands.
        if (! cardinals (display, window, "_NET_FRAME_EXTENTS", 0, 4).empty())
            return false;
        const auto held = heldInFrame (display, window);
        if (! held.has_value())
            return false;
        // Such a window manager puts the frame's inside, not its border, where a window asks to stand.
        const auto& inside = held->inside;
        const long extents[] = { inside.getLeft(), inside.getRight(), inside.getTop(), inside.getBottom() };
        XChangeProperty (display, window, XInternAtom (display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
                         PropModeReplace, reinterpret_cast<const unsigned char*> (extents), 4);
        XFlush (display);
        return true;
    });
}

std::optional<juce::Rectangle<int>> DesktopFrame::screenBoundsOf (juce::ComponentPeer& peer)
{
    return askDisplay ([&peer] (::Display* display) {
        return placeIn (display, (::Window) peer.getNativeHandle(), DefaultRootWindow (display));
    });
}
} // namespace platform
