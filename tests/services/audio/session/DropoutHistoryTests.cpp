/*
 * Feeds timed readings of a running dropout total into a history and checks how far the total rose
 * over the last minute, and when the next reading is due. The first test replays whole sequences
 * from a table; the second follows one history through recording, clearing and a failed count.
 */
#include "services/audio/session/DropoutHistory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace
{
struct Sample
{
    std::uint32_t at;
    int count;
};

TEST (DropoutHistory, CountsTheLastMinuteAcrossTheCountersWrap)
{
    // Unsigned addition wraps, so top + 10001u is 10000, which lies 40001 ms after top - 30000u.
    constexpr auto top = std::numeric_limits<std::uint32_t>::max();
    struct Case
    {
        const char* name;
        std::vector<Sample> samples;
        // -1 means there is no count to give, while 0 means no rise is known yet. In "older
        // samples go", 92000 leaves only 91000 within 60000 ms, hence 2 - 1 = 1.
        int expected;
    };
    const Case cases[] = {
        { "none taken", {}, -1 },
        { "one sample", { { 1000u, 7 } }, 0 },
        { "oldest to newest", { { 1000u, 5 }, { 2000u, 6 }, { 3000u, 9 } }, 4 },
        { "a sample just inside the minute stays", { { 1000u, 0 }, { 61000u, 3 } }, 3 },
        { "older samples go", { { 1000u, 0 }, { 21000u, 0 }, { 91000u, 1 }, { 92000u, 2 } }, 1 },
        { "inside the minute over the wrap", { { top - 30000u, 0 }, { top + 10001u, 2 } }, 2 },
        { "past the minute over the wrap", { { top - 30000u, 0 }, { top + 10001u, 2 }, { top + 40001u, 3 } }, 1 },
        { "a counter that goes back starts afresh", { { 1000u, 5 }, { 2000u, 8 }, { 3000u, 2 } }, 0 },
        { "a device that cannot count empties it", { { 1000u, 5 }, { 2000u, 8 }, { 3000u, -1 } }, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        services::DropoutHistory history;
        for (const auto& s : c.samples)
            history.record (s.at, s.count);
        EXPECT_EQ (history.inLastMinute(), c.expected);
    }
}

TEST (DropoutHistory, SamplesOnceASecondAcrossTheCountersWrap)
{
    services::DropoutHistory history;
    EXPECT_TRUE (history.isSampleDue (123u));

    // Adding 1000 wraps to 799, so a plain comparison of times would fail here.
    const auto last = std::numeric_limits<std::uint32_t>::max() - 200u;
    history.record (last, 4);
    EXPECT_FALSE (history.isSampleDue (last + 999u));
    EXPECT_TRUE (history.isSampleDue (last + 1000u));

    // Clearing forgets the samples, not when the last one was taken.
    history.clear();
    EXPECT_EQ (history.inLastMinute(), -1);
    EXPECT_FALSE (history.isSampleDue (last + 500u));

    // A sample of a device that cannot count still waits its second.
    history.record (last + 1000u, -1);
    // Only 500 ms after the -1 reading, though 1500 after the earlier one.
    EXPECT_FALSE (history.isSampleDue (last + 1500u));
}
} // namespace
