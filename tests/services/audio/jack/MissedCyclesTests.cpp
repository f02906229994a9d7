#include "services/audio/jack/MissedCycles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace
{
/** One event as the server shows it: a cycle of the client's thread (its frame time and frames, and whether it
    ended after the next cycle began), or an xrun report at a frame time. */
struct Event
{
    enum Kind { onTime, endsLate, report } kind;
    std::uint32_t frameTime;
    std::uint32_t frames = 0;
};

Event cycle (std::uint32_t frameTime, std::uint32_t frames = 256) { return { Event::onTime, frameTime, frames }; }
Event lateCycle (std::uint32_t frameTime) { return { Event::endsLate, frameTime, 256 }; }
Event report (std::uint32_t frameTime) { return { Event::report, frameTime }; }

/** Hands the events to the count as the client's thread (cycles) and the server's report thread would. */
void play (services::MissedCycles& missed, const std::vector<Event>& events)
{
    for (const auto& event : events)
    {
        if (event.kind == Event::report)
        {
            missed.serverReportedLate (event.frameTime);
            continue;
        }
        missed.cycleBegins (event.frameTime, event.frames);
        missed.cycleEnds (event.kind == Event::endsLate);
    }
}

TEST (MissedCycles, CountsEachHoleTheGraphLeftOnceHoweverManyCyclesItSpans)
{
    constexpr auto top = std::numeric_limits<std::uint32_t>::max();
    struct Case
    {
        const char* name;
        std::vector<Event> events;
        int expected;
    };
    const Case cases[] = {
        { "steady cycles", { cycle (0), cycle (256), cycle (512), cycle (768) }, 0 },
        { "one cycle left out", { cycle (0), cycle (256), cycle (768), cycle (1024) }, 1 },
        { "three cycles left out in a row: one hole", { cycle (0), cycle (256), cycle (1280) }, 1 },
        { "a stall of a fifth of a second: one hole", { cycle (0), cycle (256), cycle (9728), cycle (9984) }, 1 },
        { "two holes", { cycle (0), cycle (512), cycle (768), cycle (1536) }, 2 },
        { "the first cycle after a start", { cycle (90000), cycle (90256) }, 0 },
        { "the quantum grows", { cycle (0), cycle (256), cycle (512, 1024), cycle (1536, 1024) }, 0 },
        { "the quantum shrinks", { cycle (0, 1024), cycle (1024, 256), cycle (1280) }, 0 },
        { "left out at the shorter quantum", { cycle (0, 1024), cycle (1024, 256), cycle (1792) }, 1 },
        { "a cycle played again to catch up", { cycle (0), cycle (256), cycle (256), cycle (512) }, 0 },
        { "a clock started again", { cycle (500000), cycle (500256), cycle (0), cycle (256) }, 0 },
        { "over the frame time's wrap", { cycle (top - 255), cycle (256), cycle (512) }, 1 },
        { "a report alone", { cycle (0), cycle (256), report (300), cycle (512) }, 1 },
        { "a report, then its gap", { cycle (0), cycle (256), report (600), cycle (1024) }, 1 },
        { "a gap, then its report", { cycle (0), cycle (256), cycle (1024), report (1100) }, 1 },
        // The xrun thread stamps its report with the server's clock as it runs, which may be ahead of the cycle
        // whose gap it joins, or behind a gap the client's thread saw first.
        { "a report stamped after the gap it joins", { cycle (0), cycle (256), report (1100), cycle (1024) }, 1 },
        { "a gap, then its report stamped before it", { cycle (0), cycle (256), cycle (1024), report (900) }, 1 },
        { "a report stamped after the late end it joins", { cycle (0), cycle (256), report (700), lateCycle (512) }, 1 },
        { "a report and a gap far apart", { cycle (0), cycle (256), report (300), cycle (512), cycle (768),
                                            cycle (1024), cycle (1280), cycle (1536), cycle (2048) }, 2 },
        { "two reports of two holes", { cycle (0), cycle (256), report (300), cycle (512), report (40000) }, 2 },
        { "a cycle that ended late, the next on time", { cycle (0), lateCycle (256), cycle (512), cycle (768) }, 1 },
        { "late cycles in a row: one hole", { cycle (0), lateCycle (256), lateCycle (512), cycle (768) }, 1 },
        { "a late end, then the cycles it skipped", { cycle (0), lateCycle (256), cycle (1280), cycle (1536) }, 1 },
        { "a gap whose cycle ends late as well", { cycle (0), cycle (256), lateCycle (1280), cycle (1536) }, 1 },
        { "two late ends with a cycle between", { cycle (0), lateCycle (256), cycle (512), lateCycle (768) }, 2 },
        { "a late end and its report", { cycle (0), lateCycle (256), report (600), cycle (512) }, 1 },
        { "a report, then the late end", { cycle (0), cycle (256), report (400), lateCycle (512) }, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        services::MissedCycles missed;
        play (missed, c.events);
        EXPECT_EQ (missed.count(), c.expected);
    }
}

// The setup screen tells the player whether the program or the graph was late: a gap in the frame time after a cycle
// the client ended in time, or a server's report with no late end near it, is the graph's; a late end, and the cycles
// it skipped, the program's, whichever came first, the report or the late end.
TEST (MissedCycles, TellsTheHolesTheGraphMadeFromTheOnesTheProgramWasLateFor)
{
    struct Case
    {
        const char* name;
        std::vector<Event> events;
        int holes, graphs;
    };
    const Case cases[] = {
        { "a cycle left out after one in time", { cycle (0), cycle (256), cycle (768) }, 1, 1 },
        { "a late end", { cycle (0), lateCycle (256), cycle (512) }, 1, 0 },
        { "a late end, then the cycles it skipped", { cycle (0), lateCycle (256), cycle (1280) }, 1, 0 },
        { "a report after cycles in time: the server's", { cycle (0), cycle (256), report (300), cycle (512) }, 1, 1 },
        { "a report, then the late end it was for", { cycle (0), report (300), lateCycle (256), cycle (512) }, 1, 0 },
        { "a late end, then its report", { cycle (0), lateCycle (256), report (300), cycle (512) }, 1, 0 },
        { "one of each", { cycle (0), cycle (512), cycle (768), lateCycle (1024), cycle (1280) }, 2, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        services::MissedCycles missed;
        play (missed, c.events);
        EXPECT_EQ (missed.count(), c.holes);
        EXPECT_EQ (missed.graphCount(), c.graphs);
    }
    services::MissedCycles missed;
    missed.cycleBegins (0, 256);
    missed.cycleEnds (false);
    missed.cycleBegins (768, 256);
    missed.reset();
    EXPECT_EQ (missed.graphCount(), 0) << "a reset starts both counts again";
}

TEST (MissedCycles, ResetStartsTheCountAgainWithoutForgettingTheCycle)
{
    services::MissedCycles missed;
    const auto playCycle = [&] (std::uint32_t frameTime) {
        missed.cycleBegins (frameTime, 128);
        missed.cycleEnds (false);
    };
    playCycle (0);
    playCycle (512);
    ASSERT_EQ (missed.count(), 1);
    missed.reset();
    EXPECT_EQ (missed.count(), 0);
    playCycle (640);
    EXPECT_EQ (missed.count(), 0) << "the cycle after a reset is measured from the one before it";
    playCycle (896);
    EXPECT_EQ (missed.count(), 1);
}
} // namespace
