#pragma once

#include "platform/TickTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tv
{
/**
    Fits the main window into the desktop once the window manager has framed it: the frame (title bar and borders)
    is known only then, and JUCE does not know it from window managers that do not announce it. Every tick until
    the frame shows (two seconds at most) it asks `fitTo` to fit the window inside that frame; once the window
    stands where it was asked to, it stops. The frame is announced on the window where the window manager does not
    announce it, so that the window stays where it stands each time JUCE sets its place again. Message thread.
*/
class WindowFitter : private platform::TickTimer
{
public:
    /** `fitTo` is given the frame and returns true when the window already stood as fitted. */
    WindowFitter (juce::Component& window, std::function<bool (juce::BorderSize<int>)> fitTo);
    ~WindowFitter() override;

private:
    void timerCallback() override;

    juce::Component& window;
    std::function<bool (juce::BorderSize<int>)> fitTo;
    int ticksLeft;
};
} // namespace tv
