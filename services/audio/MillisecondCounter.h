#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace services
{
/** JUCE's millisecond counter: it wraps after about 49 days of uptime. */
inline std::uint32_t millisecondsNow()
{
    return juce::Time::getMillisecondCounter();
}

/** Milliseconds from `then` to `at` in 32-bit arithmetic, so a wrapped counter still compares right; negative
    while `at` is before `then`. */
inline std::int32_t elapsedSince (std::uint32_t then, std::uint32_t at)
{
    return (std::int32_t) (at - then);
}
} // namespace services
