/*
 * The async update that `drawn` posts and the `boundMs` timer both end in `run`, which cancels the
 * pair, so whichever comes first runs the step and the other finds nothing to do.
 */
#include "app/AfterFirstDrawing.h"

#include "platform/WindowFrames.h"

#include <utility>

namespace tv
{
AfterFirstDrawing::AfterFirstDrawing (std::function<void()> stepToRun, int boundMs) : step (std::move (stepToRun))
{
    startTimer (boundMs);
}

AfterFirstDrawing::~AfterFirstDrawing()
{
    stopTimer();
    cancelPendingUpdate();
}

void AfterFirstDrawing::drawn()
{
    if (! hasRun())
        triggerAsyncUpdate();
}

void AfterFirstDrawing::handleAsyncUpdate()
{
    run();
}

void AfterFirstDrawing::timerCallback()
{
    run();
}

void AfterFirstDrawing::run()
{
    stopTimer();
    cancelPendingUpdate();
    if (hasRun())
        return;
    platform::WindowFrames::sendDrawings();
    // `step` is emptied before the call, so `hasRun` is already true inside it.
    std::exchange (step, {})();
}
} // namespace tv
