// The pace verdict on a device's frames against the clock: a device playing in time (late timers, a start that
// fills its buffers at once, a loaded machine holding its thread back a while) is steady; one that spins or stops
// is told apart within a few of the session's ticks.
#include "rig/services/DevicePace.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using services::DevicePace;
using Verdict = DevicePace::Verdict;

constexpr double rate = 48000.0;

/** Plays `framesPerTick` at each 250 ms tick for `ticks` ticks from `now` (advanced) and returns the first verdict
    that was not steady, or steady. */
Verdict play (DevicePace& pace, std::uint32_t& now, int ticks, const std::function<int (int)>& framesPerTick)
{
    for (int tick = 0; tick < ticks; ++tick)
    {
        pace.played (framesPerTick (tick));
        now += 250;
        if (const auto verdict = pace.check (now); verdict != Verdict::steady)
            return verdict;
    }
    return Verdict::steady;
}

TEST (DevicePace, TellsASpinningOrStalledDeviceFromOneThatPlaysInTime)
{
    constexpr int inTime = 12000; // a quarter of a second at 48 kHz
    struct Case
    {
        const char* name;
        std::function<int (int)> frames;
        Verdict expected;
    };
    const std::vector<Case> cases {
        { "in time", [] (int) { return inTime; }, Verdict::steady },
        { "a start that plays four buffers at once", [] (int t) { return t == 0 ? inTime + 4 * 1024 : inTime; },
          Verdict::steady },
        { "three quarters of a second played at once", [] (int t) { return t % 4 == 3 ? 4 * inTime : 0; }, Verdict::steady },
        { "a thread held back a second, then catching up", [] (int t) { return t % 8 < 4 ? 0 : 2 * inTime; },
          Verdict::steady },
        { "three seconds without a frame, then in time", [] (int t) { return t < 12 ? 0 : inTime; }, Verdict::steady },
        { "a thread looping on errors", [] (int) { return 20 * inTime; }, Verdict::spinning },
        { "callbacks that stopped", [] (int t) { return t < 8 ? inTime : 0; }, Verdict::stalled },
        { "a device that never played", [] (int) { return 0; }, Verdict::stalled },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DevicePace pace;
        std::uint32_t now = 0xfffff000u; // the millisecond counter wraps on the way
        pace.restart (now, rate);
        EXPECT_EQ (play (pace, now, 40, c.frames), c.expected);
    }
}

TEST (DevicePace, ASpinIsToldAtTheNextTickAndAStallWithinFiveAndAHalfSeconds)
{
    struct Case
    {
        const char* name;
        int frames;
        Verdict expected;
        int mostTicks;
    };
    for (const auto& c : { Case { "spinning", 1 << 20, Verdict::spinning, 1 }, Case { "stalled", 0, Verdict::stalled, 22 } })
    {
        SCOPED_TRACE (c.name);
        DevicePace pace;
        std::uint32_t now = 1000;
        pace.restart (now, rate);
        ASSERT_EQ (play (pace, now, 8, [] (int) { return 12000; }), Verdict::steady);
        const auto from = now;
        EXPECT_EQ (play (pace, now, c.mostTicks, [&c] (int) { return c.frames; }), c.expected);
        EXPECT_LE (now - from, (std::uint32_t) c.mostTicks * 250u);
    }
}
} // namespace
