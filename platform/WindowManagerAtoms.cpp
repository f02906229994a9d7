#include "platform/WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <iterator>

namespace platform
{
WindowManagerAtoms::WindowManagerAtoms() : connection (XOpenDisplay (nullptr))
{
    if (connection == nullptr)
        return;
    // The protocols JUCE lists on its windows, and the property that lists them.
    char* names[] = { const_cast<char*> ("WM_PROTOCOLS"), const_cast<char*> ("WM_TAKE_FOCUS"),
                      const_cast<char*> ("WM_DELETE_WINDOW") };
    Atom atoms[std::size (names)];
    XInternAtoms (connection, names, (int) std::size (names), False, atoms);
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    if (connection != nullptr)
        XCloseDisplay (connection);
}
} // namespace platform
