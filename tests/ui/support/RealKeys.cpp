/*
 * Sends key presses through the XTEST extension, over a display connection opened and closed for
 * each call.
 */
#include "tests/ui/support/RealKeys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace testing_support
{
namespace
{
bool pressKeys (const juce::Array<KeySym>& keys)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    for (const auto key : keys)
    {
        const auto code = XKeysymToKeycode (display, key);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        // Waits until the server has handled this key before the next one is sent or the
        // connection closes.
        XSync (display, False);
    }
    XCloseDisplay (display);
    return true;
}
} // namespace

bool typeOnDisplay (const juce::String& text)
{
    juce::Array<KeySym> keys;
    // Latin-1 keysyms equal their character codes, so letters and digits cast directly.
    for (const auto c : text)
        keys.add (c == ' ' ? (KeySym) XK_space : (KeySym) c);
    return pressKeys (keys);
}

bool pressReturnOnDisplay()
{
    return pressKeys ({ (KeySym) XK_Return });
}
} // namespace testing_support
