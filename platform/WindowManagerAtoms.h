#pragma once

struct _XDisplay;

namespace platform
{
/**
    Has the X server know the names of the window manager's protocols (WM_PROTOCOLS, WM_DELETE_WINDOW, WM_TAKE_FOCUS)
    before JUCE looks them up. JUCE takes them only if they already exist when it opens its display, and on a server
    no window manager has run on yet they do not: its windows then carry no WM_PROTOCOLS and take no close, so a
    window manager started later (a login's autostart that comes first) cannot close the program, and may kill it
    unsaved in its place. Build it before JUCE opens its display and keep it until JUCE has: the names live as long as
    the server has a client. Nothing without a display. Message thread.
*/
class WindowManagerAtoms
{
public:
    WindowManagerAtoms();
    ~WindowManagerAtoms();

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    _XDisplay* connection = nullptr;
};
} // namespace platform
