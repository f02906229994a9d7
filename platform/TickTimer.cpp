#include "platform/TickTimer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <sys/timerfd.h>
#include <unistd.h>

namespace platform
{
namespace
{
using Clock = std::chrono::steady_clock;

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

    void add (TickTimer& timer, Clock::duration period)
    {
        remove (timer);
        entries.push_back ({ &timer, Clock::now() + period, period, 0 });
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
        Clock::time_point due;
        Clock::duration period;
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
    Clock::duration slackOf (const Entry& entry, Clock::duration shortest) const
    {
        return std::min (shortest, entry.period / 2);
    }

    void tick()
    {
        std::uint64_t expirations = 0;
        [[maybe_unused]] const auto got = ::read (wake, &expirations, sizeof (expirations));
        const auto now = Clock::now();
        ++round;
        // A callback may start, stop or delete any timer, itself included: the list is searched afresh after each.
        for (;;)
        {
            Clock::duration shortest = Clock::duration::max();
            for (const auto& e : entries)
                shortest = std::min (shortest, e.period);
            auto next = std::find_if (entries.begin(), entries.end(), [&] (const Entry& e) {
                return e.round != round && e.due <= now + slackOf (e, shortest);
            });
            if (next == entries.end())
                break;
            next->round = round;
            next->due += next->period;
            if (next->due <= now) // behind (a long callback, a stalled thread): the cadence starts again from now
                next->due = now + next->period;
            next->timer->timerCallback();
        }
        arm();
    }

    void arm()
    {
        Clock::time_point first = Clock::time_point::max();
        for (const auto& e : entries)
            first = std::min (first, e.due);
        itimerspec when {};
        if (first != Clock::time_point::max())
        {
            // steady_clock is CLOCK_MONOTONIC on Linux: its count is the kernel timer's absolute time.
            const auto ns = std::max<std::int64_t> (1, std::chrono::duration_cast<std::chrono::nanoseconds> (first.time_since_epoch()).count());
            when.it_value.tv_sec = (time_t) (ns / 1000000000);
            when.it_value.tv_nsec = (long) (ns % 1000000000);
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
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds (std::max (0, delayMs));
        calls.push_back (std::make_unique<Call> (*this, due, std::move (function)));
        calls.back()->startTimer (delayMs);
    }

private:
    struct Call final : TickTimer
    {
        Call (DelayedCalls& owner, std::chrono::steady_clock::time_point due, std::function<void()> function)
            : owner (owner), due (due), function (std::move (function))
        {
        }

        // A tick may come early with a faster timer's wake: a delayed call is made no sooner than asked (a quit's
        // retry waits out the dialogs' closing).
        void timerCallback() override
        {
            const auto left = std::chrono::ceil<std::chrono::milliseconds> (due - std::chrono::steady_clock::now());
            if (left.count() > 0)
                startTimer ((int) left.count());
            else
                owner.make (*this);
        }

        DelayedCalls& owner;
        const std::chrono::steady_clock::time_point due;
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
    Ticks::get().add (*this, std::chrono::milliseconds (intervalMs));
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
