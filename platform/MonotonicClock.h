#pragma once

#include <cstdint>
#include <ctime>

/**
    The program's one clock: the kernel's monotonic clock (CLOCK_MONOTONIC), which a change of the wall time does not
    move. Its readings are compared only through `elapsedSince`, which allows for the millisecond reading's wrap. A
    reading takes no lock and allocates nothing (the kernel answers it from the process's own memory, without a
    system call), so the audio thread may take one. No JUCE: every layer, the model engine's included, may read it.
*/
namespace platform
{
namespace detail
{
inline std::int64_t monotonicMicroseconds() noexcept
{
    timespec now {};
    ::clock_gettime (CLOCK_MONOTONIC, &now);
    return (std::int64_t) now.tv_sec * 1000000 + now.tv_nsec / 1000;
}
} // namespace detail

/** Milliseconds on the clock in 32 bits, the same count as JUCE's millisecond counter: they wrap after about 49 days
    of uptime. */
inline std::uint32_t millisecondsNow() noexcept
{
    return (std::uint32_t) (detail::monotonicMicroseconds() / 1000);
}

/** Microseconds on the clock in 64 bits, which never wrap in practice: for spans measured finer than a millisecond
    or longer than a few weeks. */
inline std::int64_t microsecondsNow() noexcept
{
    return detail::monotonicMicroseconds();
}

/** Milliseconds from `then` to `at`, in 32-bit arithmetic, so that a wrapped reading still compares right; negative
    while `at` is before `then`, and for spans of more than about 24 days. */
inline std::int32_t elapsedSince (std::uint32_t then, std::uint32_t at) noexcept
{
    return (std::int32_t) (at - then);
}

/** Microseconds from `then` to `at`; negative while `at` is before `then`. */
inline std::int64_t elapsedSince (std::int64_t then, std::int64_t at) noexcept
{
    return at - then;
}
} // namespace platform
