// Google Test comes before X11's declarations, whose macros (None, Bool) would break its own.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/XEventBacklog.h"
#include "tests/platform/StandaloneProcess.h"
#include "tests/rig/model/MessageLoop.h"

namespace
{
using testcat::pumpFor;
using testcat::pumpUntil;

::Display* jucesDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// Another program (the window manager, a tool the player runs) moves the window to `physical` on the screen.
void moveFromAnotherClient (juce::Component& window, juce::Point<int> physical)
{
    auto* other = XOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    XMoveWindow (other, (::Window) window.getWindowHandle(), physical.x, physical.y);
    XSync (other, False);
    XCloseDisplay (other);
}

// A question the program asks the server, as JUCE does when it checks that a drawing was shown: Xlib reads the
// events that came before the answer into its own queue, and the connection has nothing more to read.
void askTheServerSomething()
{
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    XSync (jucesDisplay(), False);
}

TEST (XEventBacklog, AMoveWhoseEventXlibReadInPassingReachesTheWindow)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty() || jucesDisplay() == nullptr)
        GTEST_SKIP() << "no display: run under xvfb-run";
    juce::Component window;
    window.setOpaque (true);
    window.setBounds (100, 100, 200, 150);
    window.addToDesktop (0);
    window.setVisible (true);
    platform::XEventBacklog backlog;
    // Shown and drawn, with nothing more on its way from the server.
    ASSERT_TRUE (pumpUntil ([&] { return window.isShowing(); }, 60000));
    pumpFor (500);

    const auto moved = juce::Desktop::getInstance().getDisplays().logicalToPhysical (juce::Point<int> (300, 250));
    moveFromAnotherClient (window, moved);
    askTheServerSomething();

    // Nothing else comes from the server to wake JUCE's loop: only the backlog hands the move over.
    EXPECT_TRUE (pumpUntil ([&] { return window.getPosition() == juce::Point<int> (300, 250); }, 10000))
        << "JUCE still has the window at " << window.getPosition().toString();
    window.removeFromDesktop();
}
} // namespace
