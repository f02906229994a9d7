#include "rig/model/FileLoadPool.h"

#include "nam/stop_question.h"
#include "platform/QuitRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

namespace
{
/** Waits for the condition with a generous deadline; whether it held. */
template <typename Condition>
bool waitFor (Condition&& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace

// Closing tells the load under way to stop and waits for it, drops the loads not yet begun and refuses new ones:
// once `close` returns, no load of the pool runs or will run.
TEST (FileLoadPool, ClosingStopsTheLoadUnderWayAndDropsTheRest)
{
    rig::FileLoadPool pool (1);
    std::atomic<bool> begun { false }, sawStop { false }, ended { false }, laterRan { false };
    auto heldByLater = std::make_shared<int> (0);
    ASSERT_TRUE (pool.start ([&] {
        begun = true;
        ASSERT_TRUE (waitFor ([] { return nam::StopQuestion::inForce().stopRequested(); }));
        sawStop = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (20)); // a stage that ends after the question
        ended = true;
    }));
    ASSERT_TRUE (pool.start ([&, heldByLater] { laterRan = true; }));
    ASSERT_TRUE (waitFor ([&] { return begun.load(); }));
    EXPECT_FALSE (nam::StopQuestion::inForce().stopRequested()) << "a thread that runs no load is never told to stop";

    EXPECT_TRUE (pool.close (rig::FileLoadPool::closeBoundMs));
    EXPECT_TRUE (sawStop);
    EXPECT_TRUE (ended) << "close returned while a load still ran";
    EXPECT_FALSE (laterRan);
    EXPECT_EQ (heldByLater.use_count(), 1) << "a dropped load still holds what it was given";
    EXPECT_FALSE (pool.start ([&] { laterRan = true; }));
}

// A load asks the questions around it: the inner one while it lives, the outer ones through it (the pool's closing
// through the question of a left block), and the outer one alone once the inner has gone.
TEST (FileLoadPool, ALoadHearsTheQuestionsAroundIt)
{
    rig::FileLoadPool pool;
    std::atomic<bool> outerSays { false }, innerSays { false };
    std::atomic<int> answers { 0 };
    ASSERT_TRUE (pool.start ([&] {
        const nam::StopQuestion::InForce outer ([&] { return outerSays.load(); });
        int seen = nam::StopQuestion::inForce().stopRequested() ? 1 : 0;
        {
            const nam::StopQuestion::InForce inner ([&] { return innerSays.load(); });
            innerSays = true;
            seen += nam::StopQuestion::inForce().stopRequested() ? 10 : 0;
        }
        seen += nam::StopQuestion::inForce().stopRequested() ? 100 : 0;
        outerSays = true;
        seen += nam::StopQuestion::inForce().stopRequested() ? 1000 : 0;
        {
            const nam::StopQuestion::InForce quiet ([] { return false; });
            seen += nam::StopQuestion::inForce().stopRequested() ? 100000 : 0;
        }
        answers = seen + 10000;
    }));
    ASSERT_TRUE (waitFor ([&] { return answers.load() != 0; }));
    EXPECT_EQ (answers.load(), 111010);
}

// A load that does not heed the question past the bound is left to end on its own: close returns, and the load
// ends later without touching the pool that has gone. The pool closes once: closing it again, as the rig's pool is
// closed by the rig and then by its own destructor at a quit, returns at once rather than waiting a second bound.
TEST (FileLoadPool, ACloseThatRunsOutOfTimeLeavesTheLoadToEndOnItsOwnAndIsNotWaitedAgain)
{
    auto begun = std::make_shared<std::atomic<bool>> (false);
    auto released = std::make_shared<std::atomic<bool>> (false);
    auto ended = std::make_shared<std::atomic<bool>> (false);
    std::chrono::steady_clock::time_point closedOnce;
    {
        rig::FileLoadPool pool (1);
        ASSERT_TRUE (pool.start ([begun, released, ended] {
            begun->store (true);
            while (! released->load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            ended->store (nam::StopQuestion::inForce().stopRequested());
        }));
        ASSERT_TRUE (waitFor ([&] { return begun->load(); }));
        EXPECT_FALSE (pool.close (20));
        closedOnce = std::chrono::steady_clock::now();
        EXPECT_FALSE (pool.close (60000)) << "the load still runs";
    }
    // The second close and the destructor's: a wait of the second's bound would take a minute, one of the
    // destructor's its own seconds.
    const auto closingAgain = std::chrono::steady_clock::now() - closedOnce;
    EXPECT_LT (closingAgain, std::chrono::seconds (2));
    released->store (true);
    EXPECT_TRUE (waitFor ([&] { return ended->load(); })) << "the load left running never heard it should stop";
}

// A quit asked for (a signal's handler notes it at once) stops the load under way before the message thread comes to
// close the pool, and begins none of those queued behind it: loads that ran on, or began one after another to stop
// at their first question, cost the quit its processor time on a busy machine. The request, never taken back in the
// program, is taken back at the test's end for the tests that run after it in the same process.
TEST (FileLoadPool, AQuitAskedForStopsTheLoadUnderWayAndBeginsNoOtherBeforeThePoolCloses)
{
    const struct QuitTakenBack
    {
        ~QuitTakenBack() { platform::detail::quitRequested.store (false); }
    } quitTakenBack;
    rig::FileLoadPool pool (1);
    std::atomic<bool> begun { false }, sawStop { false }, ended { false }, laterBegan { false };
    ASSERT_TRUE (pool.start ([&] {
        begun = true;
        sawStop = waitFor ([] { return nam::StopQuestion::inForce().stopRequested(); });
        ended = true;
    }));
    ASSERT_TRUE (pool.start ([&] { laterBegan = true; }));
    ASSERT_TRUE (waitFor ([&] { return begun.load(); }));
    platform::requestQuit();
    EXPECT_TRUE (waitFor ([&] { return sawStop.load(); })) << "the load never heard the quit";
    ASSERT_TRUE (waitFor ([&] { return ended.load(); }));
    // The pool's thread is free to take the queued load here, before the close that would drop it.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_TRUE (pool.close (rig::FileLoadPool::closeBoundMs));
    EXPECT_FALSE (laterBegan) << "a load began after the quit was asked for";
}

// Whatever a load throws ends that load alone: the thread goes on to serve the next one.
TEST (FileLoadPool, ALoadThatThrowsLeavesThePoolServingTheNext)
{
    rig::FileLoadPool pool (1);
    std::atomic<bool> nextRan { false };
    ASSERT_TRUE (pool.start ([] { throw std::bad_alloc(); }));
    ASSERT_TRUE (pool.start ([] { throw 42; }));
    ASSERT_TRUE (pool.start ([&] { nextRan = true; }));
    EXPECT_TRUE (waitFor ([&] { return nextRan.load(); }));
    EXPECT_TRUE (pool.close (rig::FileLoadPool::closeBoundMs));
}
