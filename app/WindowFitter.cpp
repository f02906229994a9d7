#include "app/WindowFitter.h"

#include "platform/DesktopFrame.h"

namespace tv
{
namespace
{
constexpr int tickMs = 50;
constexpr int ticks = 40;
} // namespace

WindowFitter::WindowFitter (juce::Component& w, std::function<bool (juce::BorderSize<int>)> fit)
    : window (w), fitTo (std::move (fit)), ticksLeft (ticks)
{
    startTimer (tickMs);
}

WindowFitter::~WindowFitter() { stopTimer(); }

void WindowFitter::timerCallback()
{
    if (--ticksLeft <= 0)
    {
        stopTimer();
        return;
    }
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    // Without a window manager the window is never framed; it was placed with the frame assumed and stays so.
    if (const auto frame = platform::DesktopFrame::frameOf (*peer))
    {
        platform::DesktopFrame::announceFrame (*peer);
        if (fitTo (*frame))
            stopTimer();
    }
}
} // namespace tv
