#pragma once

#include <functional>
#include <stdexcept>
#include <utility>

namespace nam
{
/** A job given up because its stop question said stop. */
class LoadStopped : public std::runtime_error
{
public:
    LoadStopped() : std::runtime_error ("The model load was stopped.") {}
};

/**
    The one way a long job is asked to stop: a file's load on a load thread, a model's build, a response's decoding in
    its child process or its conversion to a new rate. A question is a condition and the question it refines, and it
    says stop when either says so; the empty question never does. The job asks between pieces of a few milliseconds'
    work, where it can let go of what it holds.

    Work that takes no question among its arguments (the stages of a model's construction, a block's file load) asks
    the question in force on its thread, which `InForce` sets for its lifetime, refining the one in force before it.

    One thread asks a question; its conditions read what other threads set through atomics. No JUCE.
*/
class StopQuestion
{
public:
    /** Never says stop. */
    StopQuestion() = default;
    /** Says stop when `condition` or `outer` (which must outlive it) does. */
    explicit StopQuestion (std::function<bool()> condition, const StopQuestion& outer = never())
        : asked (std::move (condition)), outerQuestion (&outer)
    {
    }

    bool stopRequested() const
    {
        for (const auto* question = this; question != nullptr; question = question->outerQuestion)
            if (question->asked && question->asked())
                return true;
        return false;
    }

    /** Throws `LoadStopped` when the question says stop: for work that ends by throwing. */
    void throwIfStopRequested() const
    {
        if (stopRequested())
            throw LoadStopped();
    }

    /** The question that never says stop. */
    static const StopQuestion& never() noexcept
    {
        static const StopQuestion none;
        return none;
    }

    /** The question in force on this thread: the innermost `InForce`'s, or else `never`. */
    static const StopQuestion& inForce() noexcept { return innermost != nullptr ? *innermost : never(); }

    class InForce;

private:
    static inline thread_local const StopQuestion* innermost = nullptr;
    std::function<bool()> asked;
    const StopQuestion* outerQuestion = nullptr;
};

/** For its lifetime, puts in force on this thread a question that says stop when `condition` or the question in force
    before does. Nests. */
class StopQuestion::InForce
{
public:
    explicit InForce (std::function<bool()> condition) : question (std::move (condition), inForce()), before (innermost)
    {
        innermost = &question;
    }
    ~InForce() { innermost = before; }
    InForce (const InForce&) = delete;
    InForce& operator= (const InForce&) = delete;

private:
    const StopQuestion question;
    const StopQuestion* const before;
};
} // namespace nam
