// The pace verdict on a device's frames and its thread's CPU time against the clock: a device playing in time (a
// start that fills its buffers at once, a thread held back a while, a heavy rig in its callbacks) is steady; one
// whose thread spins, fast or slow, or whose callbacks stop is told apart within a few of the session's ticks.
#include "services/audio/alsa/DevicePace.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using services::DevicePace;
using Verdict = DevicePace::Verdict;

constexpr double rate = 48000.0;
constexpr int tickMs = 250;
constexpr int inTime = 12000; // a quarter of a second at 48 kHz

/** What the device's thread does in one 250 ms tick: the frames it plays in 512-frame callbacks, and the share of
    the tick its CPU spends inside the callbacks and between them. */
struct Tick
{
    int frames = inTime;
    double inside = 0.05;
    double between = 0.02;
};

/** Plays `ticks` ticks from `now` (advanced), and returns the first verdict that was not steady, or steady. */
Verdict play (DevicePace& pace, std::uint32_t& now, std::int64_t& cpuNs, int ticks, const std::function<Tick (int)>& tickAt)
{
    for (int t = 0; t < ticks; ++t)
    {
        const auto tick = tickAt (t);
        const int callbacks = std::max (tick.frames / 512, 1);
        for (int c = 0; c < callbacks && tick.frames > 0; ++c)
        {
            cpuNs += (std::int64_t) (tick.between * tickMs * 1.0e6 / callbacks);
            pace.callbackBegins (tick.frames / callbacks, cpuNs);
            cpuNs += (std::int64_t) (tick.inside * tickMs * 1.0e6 / callbacks);
            pace.callbackEnds (cpuNs);
        }
        now += tickMs;
        if (const auto verdict = pace.check (now); verdict != Verdict::steady)
            return verdict;
    }
    return Verdict::steady;
}

TEST (DevicePace, TellsASpinningOrStalledDeviceFromOneThatPlaysInTime)
{
    struct Case
    {
        const char* name;
        std::function<Tick (int)> tick;
        Verdict expected;
    };
    const std::vector<Case> cases {
        { "in time", [] (int) { return Tick {}; }, Verdict::steady },
        { "a heavy rig: 90 % of a core in the callbacks", [] (int) { return Tick { inTime, 0.9, 0.02 }; },
          Verdict::steady },
        { "a start that plays four buffers at once",
          [] (int t) { return Tick { t == 0 ? inTime + 4 * 1024 : inTime }; }, Verdict::steady },
        { "three quarters of a second held back, then played at once",
          [] (int t) { return Tick { t % 4 == 3 ? 4 * inTime : 0 }; }, Verdict::steady },
        { "three seconds without a frame, then in time", [] (int t) { return Tick { t < 12 ? 0 : inTime }; },
          Verdict::steady },
        { "a fast loop on errors: twenty times the frames", [] (int) { return Tick { 20 * inTime }; },
          Verdict::spinning },
        { "a slow loop on errors: frames in time, the thread busy between them",
          [] (int t) { return Tick { inTime, 0.05, t < 8 ? 0.02 : 0.7 }; }, Verdict::spinning },
        { "callbacks that stopped", [] (int t) { return Tick { t < 8 ? inTime : 0 }; }, Verdict::stalled },
        { "a device that never played", [] (int) { return Tick { 0 }; }, Verdict::stalled },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DevicePace pace;
        std::uint32_t now = 0xfffff000u; // the millisecond counter wraps on the way
        std::int64_t cpuNs = 5000000000;
        pace.restart (now, rate);
        EXPECT_EQ (play (pace, now, cpuNs, 40, c.tick), c.expected);
    }
}

TEST (DevicePace, ASpinIsToldAtTheNextTickAndAStallWithinFiveAndAHalfSeconds)
{
    struct Case
    {
        const char* name;
        Tick tick;
        Verdict expected;
        int mostTicks;
    };
    for (const auto& c : { Case { "too many frames", Tick { 1 << 20 }, Verdict::spinning, 1 },
                           Case { "busy between callbacks", Tick { inTime, 0.0, 0.9 }, Verdict::spinning, 1 },
                           Case { "stalled", Tick { 0 }, Verdict::stalled, 22 } })
    {
        SCOPED_TRACE (c.name);
        DevicePace pace;
        std::uint32_t now = 1000;
        std::int64_t cpuNs = 0;
        pace.restart (now, rate);
        ASSERT_EQ (play (pace, now, cpuNs, 8, [] (int) { return Tick {}; }), Verdict::steady);
        const auto from = now;
        EXPECT_EQ (play (pace, now, cpuNs, c.mostTicks, [&c] (int) { return c.tick; }), c.expected);
        EXPECT_LE (now - from, (std::uint32_t) c.mostTicks * tickMs);
    }
}
} // namespace
