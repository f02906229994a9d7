#include "platform/MonotonicClock.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdint>

// The program's clock and JUCE's millisecond counter are one count: tests and JUCE's own timers read JUCE's, and a
// reading of either may be compared with the other's.
TEST (MonotonicClock, CountsAsJucesMillisecondCounterAndItsOwnMicroseconds)
{
    const auto before = juce::Time::getMillisecondCounter();
    const auto ours = platform::millisecondsNow();
    const auto microseconds = platform::microsecondsNow();
    const auto after = juce::Time::getMillisecondCounter();
    const auto microsecondsInMilliseconds = (std::uint32_t) (microseconds / 1000);
    EXPECT_GE (platform::elapsedSince (before, ours), 0);
    EXPECT_GE (platform::elapsedSince (ours, microsecondsInMilliseconds), 0);
    EXPECT_GE (platform::elapsedSince (microsecondsInMilliseconds, after), 0);
}

TEST (MonotonicClock, ElapsedSinceComparesAcrossTheMillisecondWrap)
{
    struct Case
    {
        const char* name;
        std::uint32_t then, at;
        std::int32_t expected;
    };
    const Case cases[] = {
        { "forward", 1000, 1500, 500 },
        { "backward", 1500, 1000, -500 },
        { "across the wrap", 0xFFFFFF00u, 0x100u, 0x200 },
        { "back across the wrap", 0x100u, 0xFFFFFF00u, -0x200 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (platform::elapsedSince (c.then, c.at), c.expected);
    }
    EXPECT_EQ (platform::elapsedSince (std::int64_t { 5'000'000'000 }, std::int64_t { 5'000'000'250 }), 250);
}
