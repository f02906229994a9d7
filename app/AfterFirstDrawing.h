#pragma once

#include "platform/TickTimer.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace tv
{
/**
    Runs a step once the window has been drawn for the first time: the window's content tells it as it paints, and
    the step runs on the message loop's next pass, once the drawing has been sent to the display, so that a step
    that holds the message thread for a while (opening the audio interface) leaves the player a drawn window to
    look at meanwhile. A window that is never drawn (covered, or not mapped) has the step run after `boundMs` all
    the same. Message thread.
*/
class AfterFirstDrawing : private juce::AsyncUpdater, private platform::TickTimer
{
public:
    AfterFirstDrawing (std::function<void()> step, int boundMs);
    ~AfterFirstDrawing() override;

    AfterFirstDrawing (const AfterFirstDrawing&) = delete;
    AfterFirstDrawing& operator= (const AfterFirstDrawing&) = delete;

    /** The window is being drawn. */
    void drawn();
    /** Whether the step has run. */
    bool hasRun() const { return ! step; }

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void run();

    std::function<void()> step; // empty once run
};
} // namespace tv
