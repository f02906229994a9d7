#include "platform/WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <iterator>

namespace platform
{
namespace
{
// Xlib's own ending of the process on a connection whose server went away: the display may go while the names are
// still held (JUCE's start under way), and closing the connection then must let the program save and quit as it does
// for its own display (DisplayLoss.h).
void goOnWhenTheServerWent (_XDisplay*, void*) {}
} // namespace

WindowManagerAtoms::WindowManagerAtoms() : connection (XOpenDisplay (nullptr))
{
    if (connection == nullptr)
        return;
    XSetIOErrorExitHandler (connection, goOnWhenTheServerWent, nullptr);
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
