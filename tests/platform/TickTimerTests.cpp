#include <gtest/gtest.h>

#include "platform/TickTimer.h"
#include "tests/rig/model/MessageLoop.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using testcat::pumpUntil;
using Clock = std::chrono::steady_clock;

struct Ticker : platform::TickTimer
{
    std::function<void()> onTick;
    std::vector<Clock::time_point> times;
    void timerCallback() override
    {
        times.push_back (Clock::now());
        if (onTick)
            onTick();
    }
};

TEST (TickTimer, SlowerTimersTickOnTheWakesOfTheFastestOne)
{
    Ticker fast, meter, view, session;
    fast.startTimer (5);
    meter.startTimerHz (30);
    view.startTimerHz (20);
    session.startTimerHz (4);
    ASSERT_TRUE (pumpUntil ([&] { return session.times.size() >= 4; }, 30000));
    fast.stopTimer();

    // A tick of a slower timer comes in the very pass of the loop that calls the fast one: right after it, with no
    // sleep between (a loaded machine may still pause the thread there, rarely).
    for (auto* slow : { &meter, &view, &session })
    {
        int alone = 0;
        for (const auto t : slow->times)
        {
            bool withFast = false;
            for (const auto f : fast.times)
                withFast = withFast || (t >= f && t - f < std::chrono::microseconds (300));
            alone += withFast ? 0 : 1;
        }
        SCOPED_TRACE (slow->getTimerInterval());
        EXPECT_LE (alone * 10, (int) slow->times.size()) << alone << " of " << slow->times.size() << " ticks had a wake of their own";
    }
    // Each keeps its own rate: a tick may come early, never twice for one period.
    const auto seconds = std::chrono::duration<double> (session.times.back() - session.times.front()).count() + 0.25;
    EXPECT_LE ((double) meter.times.size(), 1.0 + seconds * 1000.0 / 33.0);
    EXPECT_LE ((double) view.times.size(), 1.0 + seconds * 20.0);
}

TEST (TickTimer, ACallbackMayStopStartOrDeleteAnyTimer)
{
    auto other = std::make_unique<Ticker>();
    Ticker self, late;
    int ticks = 0;
    self.onTick = [&] {
        ++ticks;
        if (ticks == 1)
            other.reset(); // due in the same pass: must not be called once gone
        if (ticks == 2)
            late.startTimer (1);
        if (ticks == 3)
            self.stopTimer();
    };
    other->startTimer (2);
    self.startTimer (2);
    ASSERT_TRUE (pumpUntil ([&] { return ! self.isTimerRunning() && late.times.size() >= 2; }, 10000));
    testcat::pumpFor (50);
    EXPECT_EQ (ticks, 3);
}

TEST (TickTimer, AStoppedTimerIsNotCalledAndARestartCountsAFreshInterval)
{
    Ticker ticker;
    ticker.startTimer (20);
    ticker.stopTimer();
    testcat::pumpFor (100);
    EXPECT_TRUE (ticker.times.empty());
    EXPECT_FALSE (ticker.isTimerRunning());

    ticker.startTimer (200);
    const auto started = Clock::now();
    ASSERT_TRUE (pumpUntil ([&] { return ! ticker.times.empty(); }, 10000));
    // At most half a period early.
    EXPECT_GE (ticker.times.front() - started, std::chrono::milliseconds (100));
}

TEST (TickTimer, ADelayedCallIsMadeOnceNoSoonerThanAskedAndMayAskForAnother)
{
    // A fast timer beside it, whose wakes bring slower ticks early.
    Ticker fast;
    fast.startTimer (5);
    std::vector<Clock::time_point> first, second;
    const auto asked = Clock::now();
    platform::callAfterDelay (200, [&] {
        first.push_back (Clock::now());
        platform::callAfterDelay (10, [&] { second.push_back (Clock::now()); });
    });
    ASSERT_TRUE (pumpUntil ([&] { return ! second.empty(); }, 10000));
    testcat::pumpFor (300);
    ASSERT_EQ (first.size(), 1u);
    EXPECT_EQ (second.size(), 1u);
    EXPECT_GE (first.front() - asked, std::chrono::milliseconds (200));
    EXPECT_GE (second.front() - first.front(), std::chrono::milliseconds (10));
}
} // namespace
