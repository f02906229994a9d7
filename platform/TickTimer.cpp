#include "platform/TickTimer.h"

#include "platform/MonotonicClock.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <sys/timerfd.h>
#include <unistd.h>

namespace platform
{
namespace
{
/** The running timers, their next ticks, and the one wake that serves them all. */
class Ticks : private juce::DeletedAtShutdown
{
public:
    static Ticks& get()
    {
        if (instance == nullptr)
            instance = new Ticks();
        return *instance;
    }

    /** The list, where there is one: none after JUCE's shutdown, when timers that outlive it stop. */
    static Ticks* find() { return instance; }

    /** `period` in microseconds. */
    void add (TickTimer& timer, std::int64_t period)
    {
        remove (timer);
        entries.push_back ({ &timer, microsecondsNow() + period, period, 0 });
        arm();
    }

    void remove (TickTimer& timer)
    {
        entries.erase (std::remove_if (entries.begin(), entries.end(), [&] (const Entry& e) { return e.timer == &timer; }),
                       entries.end());
        arm();
    }

private:
    struct Entry
    {
        TickTimer* timer;
        std::int64_t due; // on the program's clock
        std::int64_t period; // microseconds
        std::uint64_t round;
    };

    Ticks()
    {
        wake = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        juce::LinuxEventLoop::registerFdCallback (wake, [this] (int) { tick(); });
    }

    ~Ticks() override
    {
        juce::LinuxEventLoop::unregisterFdCallback (wake);
        ::close (wake);
        instance = nullptr;
    }

    /** How early a timer may tick: within the shortest running period, so that it rides on the fastest timer's
        wake, but never by more than half its own period. */
    std::int64_t slackOf (const Entry& entry, std::int64_t shortest) const
    {
        return std::min (shortest, entry.period / 2);
    }

    void tick()
    {
        std::uint64_t expirations = 0;
        [[maybe_unused]] const auto got = ::read (wake, &expirations, sizeof (expirations));
        const auto now = microsecondsNow();
        ++round;
        // A callback may start, stop or delete any timer, itself included: the list is searched afresh after each.
        for (;;)
        {
            auto shortest = std::numeric_limits<std::int64_t>::max();
            for (const auto& e : entries)
                shortest = std::min (shortest, e.period);
            auto next = std::find_if (entries.begin(), entries.end(), [&] (const Entry& e) {
                return e.round != round && elapsedSince (now, e.due) <= slackOf (e, shortest);
            });
            if (next == entries.end())
                break;
            next->round = round;
            next->due += next->period;
            if (elapsedSince (now, next->due) <= 0) // behind (a long callback, a stalled thread): the cadence starts again from now
                next->due = now + next->period;
            next->timer->timerCallback();
        }
        arm();
    }

    void arm()
    {
        itimerspec when {};
        if (! entries.empty())
        {
            auto first = entries.front().due;
            for (const auto& e : entries)
                if (elapsedSince (first, e.due) < 0)
                    first = e.due;
            // The program's clock is the kernel timer's: its reading is the timer's absolute time.
            const auto us = std::max<std::int64_t> (1, first);
            when.it_value.tv_sec = (time_t) (us / 1000000);
            when.it_value.tv_nsec = (long) (us % 1000000) * 1000;
        }
        timerfd_settime (wake, TFD_TIMER_ABSTIME, &when, nullptr);
    }

    static inline Ticks* instance = nullptr;
    std::vector<Entry> entries;
    std::uint64_t round = 0;
    int wake = -1;
};

/** The calls `callAfterDelay` has still to make, each on a timer of its own: held here, not by themselves, so that
    those JUCE's shutdown leaves unmade are freed with it. */
class DelayedCalls : private juce::DeletedAtShutdown
{
public:
    static DelayedCalls& get()
    {
        if (instance == nullptr)
            instance = new DelayedCalls();
        return *instance;
    }

    void add (int delayMs, std::function<void()> function)
    {
        const auto due = microsecondsNow() + (std::int64_t) std::max (0, delayMs) * 1000;
        calls.push_back (std::make_unique<Call> (*this, due, std::move (function)));
        calls.back()->startTimer (delayMs);
    }

private:
    struct Call final : TickTimer
    {
        Call (DelayedCalls& owner, std::int64_t due, std::function<void()> function)
            : owner (owner), due (due), function (std::move (function))
        {
        }

        // A tick may come early with a faster timer's wake: a delayed call is made no sooner than asked (a quit's
        // retry waits out the dialogs' closing).
        void timerCallback() override
        {
            const auto leftMs = (-elapsedSince (due, microsecondsNow()) + 999) / 1000; // rounded up
            if (leftMs > 0)
                startTimer ((int) leftMs);
            else
                owner.make (*this);
        }

        DelayedCalls& owner;
        const std::int64_t due; // on the program's clock
        std::function<void()> function;
    };

    DelayedCalls() = default;
    ~DelayedCalls() override { instance = nullptr; }

    void make (Call& call)
    {
        const auto found = std::find_if (calls.begin(), calls.end(), [&] (const auto& c) { return c.get() == &call; });
        // Off the list before it runs: the function may ask for another call.
        const std::unique_ptr<Call> made = std::move (*found);
        calls.erase (found);
        made->stopTimer();
        made->function();
    }

    static inline DelayedCalls* instance = nullptr;
    std::vector<std::unique_ptr<Call>> calls;
};
} // namespace

TickTimer::~TickTimer()
{
    stopTimer();
}

void TickTimer::startTimer (int newIntervalMs)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    intervalMs = std::max (1, newIntervalMs);
    Ticks::get().add (*this, (std::int64_t) intervalMs * 1000);
}

void TickTimer::startTimerHz (int hz)
{
    if (hz > 0)
        startTimer (1000 / hz);
    else
        stopTimer();
}

void TickTimer::stopTimer()
{
    if (intervalMs == 0)
        return;
    intervalMs = 0;
    if (auto* ticks = Ticks::find())
        ticks->remove (*this);
}

void callAfterDelay (int delayMs, std::function<void()> function)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    DelayedCalls::get().add (delayMs, std::move (function));
}
} // namespace platform
