#include "platform/JucesDisplay.h"

#include "platform/DisplayLoss.h"

namespace platform
{
namespace
{
std::function<void()> lostCallback;
bool reported = false;
XIOErrorHandler previousHandler = nullptr;

// Called by Xlib, on the thread whose call found the connection dead: only a message is posted, so the
// program leaves Xlib before it saves and quits.
int onIoError (::Display*)
{
    if (! reported && lostCallback)
    {
        reported = true;
        juce::MessageManager::callAsync ([] {
            if (lostCallback)
                lostCallback();
        });
    }
    return 0;
}

// Returning from here, instead of exiting as Xlib's default does, lets Xlib return to its caller; the display
// is marked broken and every later call on it returns at once.
void onIoErrorExit (::Display*, void*) {}
} // namespace

DisplayLoss::DisplayLoss (std::function<void()> onLost)
{
    jassert (! lostCallback);
    auto* display = jucesDisplay();
    if (display == nullptr)
        return;

    lostCallback = std::move (onLost);
    reported = false;
    previousHandler = XSetIOErrorHandler (onIoError);
    XSetIOErrorExitHandler (display, onIoErrorExit, nullptr);
    watching = true;
}

DisplayLoss::~DisplayLoss()
{
    if (! watching)
        return;
    // The exit handler stays: the display may break while the program is already on its way out, and Xlib
    // must not end it there either. Only the callback, which reaches into the program, goes.
    XSetIOErrorHandler (previousHandler);
    lostCallback = nullptr;
}
} // namespace platform
