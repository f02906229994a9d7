// Google Test comes before X11's declarations, whose macros (None, Bool) would break its own.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/WindowFrames.h"
#include "tests/platform/StandaloneProcess.h"
#include "tests/rig/model/MessageLoop.h"

namespace
{
using testcat::pumpUntil;

struct CountedWindow : juce::Component
{
    int paints = 0;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkgrey);
    }
};

struct FrameCount : platform::TickTimer
{
    int frames = 0;
    void timerCallback() override { ++frames; }
};

TEST (WindowFrames, ARepaintIsDrawnAtTheNextFramesWhileJucesOwnFramesAreSlowed)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty() || juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        GTEST_SKIP() << "no display: run under xvfb-run";
    platform::WindowFrames frames; // before the window, as the program builds it
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        EXPECT_EQ (display.verticalFrequencyHz, 1.0);

    CountedWindow window;
    window.setOpaque (true);
    window.setBounds (100, 100, 200, 150);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window.isShowing() && window.paints > 0; }, 60000));
    testcat::pumpFor (300);

    // JUCE's own frame comes once a second now: the repaint must not wait for it.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        const int before = window.paints;
        FrameCount count;
        count.startTimerHz (platform::WindowFrames::framesPerSecond);
        window.repaint();
        EXPECT_TRUE (pumpUntil ([&] { return window.paints > before || count.frames >= 15; }, 60000));
        EXPECT_GT (window.paints, before) << "not drawn within " << count.frames << " frames";
    }
    window.removeFromDesktop();
}
} // namespace
