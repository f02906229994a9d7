#pragma once

#include "platform/TickTimer.h"

namespace ui
{
/**
    Runs or stops a view's refresh timer at `hz`. A restart first catches up with `refreshNow`, so that what
    changed while the view was covered shows at once instead of a tick later. Message thread.
*/
template <typename RefreshNow>
void setTimerRefreshing (platform::TickTimer& timer, bool shouldRefresh, int hz, RefreshNow&& refreshNow)
{
    if (shouldRefresh == timer.isTimerRunning())
        return;
    if (shouldRefresh)
    {
        refreshNow();
        timer.startTimerHz (hz);
    }
    else
    {
        timer.stopTimer();
    }
}
} // namespace ui
