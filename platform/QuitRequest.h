#pragma once

#include <atomic>

/**
    Whether the program has been asked to quit: made once, by the quit signals' handler or on the message thread, and
    read by the threads whose long work a quit makes pointless (the file loads), so that they stop at once rather than
    run on, costing the quit its processor time, until the message thread reaches the quit behind whatever work it was
    doing. Lock-free and async-signal-safe; no JUCE.
*/
namespace platform
{
namespace detail
{
inline std::atomic<bool> quitRequested { false };
static_assert (std::atomic<bool>::is_always_lock_free, "a signal handler stores it");
} // namespace detail

/** Notes the request; it is never taken back. */
inline void requestQuit() noexcept
{
    detail::quitRequested.store (true, std::memory_order_relaxed);
}

inline bool quitRequested() noexcept
{
    return detail::quitRequested.load (std::memory_order_relaxed);
}
} // namespace platform
