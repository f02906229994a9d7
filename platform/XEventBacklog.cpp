// JUCE's own X11 declarations (its window system's display) are opted into before its header is read; this
// file is therefore compiled without the targets' precompiled header (platform/CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
// The run loop's way to call the reader JUCE gave it for a connection, which juce_events.h leaves out.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "platform/XEventBacklog.h"

namespace platform
{
namespace
{
::Display* jucesDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

/** Whether Xlib holds events JUCE has not read; nothing is read off the connection to tell. */
bool eventsWaiting()
{
    auto* display = jucesDisplay();
    if (display == nullptr)
        return false;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    return XEventsQueued (display, QueuedAlready) > 0;
}
} // namespace

XEventBacklog::XEventBacklog (juce::Component& window)
    : frames (&window, [this] {
          if (eventsWaiting())
              triggerAsyncUpdate();
      })
{
}

XEventBacklog::~XEventBacklog() { cancelPendingUpdate(); }

// From the loop itself, as JUCE reads its events, not from inside the frame JUCE is about to draw.
void XEventBacklog::handleAsyncUpdate()
{
    if (auto* display = jucesDisplay())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
}
} // namespace platform
