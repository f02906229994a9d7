/*
 * Checks the heap-call counter against known sequences of calls: a table of allocator calls with
 * their expected allocations, frees and bytes, then a case with a second thread and a nested
 * counter. Results are copied out of a counter's scope before the expectations run, so what gtest
 * itself allocates there stays uncounted.
 */
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <thread>

namespace
{
using testing_support::ScopedAllocationCounter;

// Pointers pass through a volatile so the compiler cannot pair up and drop an allocation and its free.
void* volatile kept = nullptr;

TEST (AllocationCounter, CountsEveryHeapCallOfTheArmedThread)
{
    struct Case
    {
        const char* name;
        std::function<void()> calls;
        std::size_t allocations;
        std::size_t frees;
        std::size_t bytes;
    };
    // Bytes are those requested: a free takes nothing off, and a realloc adds its whole new size
    // as one allocation and no free. So calloc (4, 8) gives 32 and the realloc 4096, 4128 in all.
    const Case cases[] = {
        { "new and delete", [] { kept = ::operator new (24); ::operator delete (kept); }, 1, 1, 24 },
        { "array new and delete", [] { kept = ::operator new[] (24); ::operator delete[] (kept); }, 1, 1, 24 },
        { "aligned new and delete",
          [] { kept = ::operator new (100, std::align_val_t { 64 }); ::operator delete (kept, std::align_val_t { 64 }); },
          1, 1, 100 },
        { "malloc and free", [] { kept = std::malloc (24); std::free (kept); }, 1, 1, 24 },
        { "calloc, realloc and free", [] { kept = std::calloc (4, 8); kept = std::realloc (kept, 4096); std::free (kept); }, 2, 1, 32 + 4096 },
        { "free of nothing", [] { kept = nullptr; std::free (kept); ::operator delete (kept); }, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::size_t allocations = 0, frees = 0, count = 0, bytes = 0;
        {
            const ScopedAllocationCounter counter;
            c.calls();
            allocations = counter.allocations();
            frees = counter.frees();
            count = counter.count();
            bytes = counter.bytesAskedFor();
        }
        EXPECT_EQ (bytes, c.bytes);
        EXPECT_EQ (allocations, c.allocations);
        EXPECT_EQ (frees, c.frees);
        EXPECT_EQ (count, c.allocations + c.frees);
    }
}

TEST (AllocationCounter, IgnoresOtherThreadsAndOutlivesANestedCounter)
{
    kept = std::malloc (16);
    std::atomic<bool> go { false };
    // Started before the counter is armed, since creating a thread may allocate on this one; it
    // spins on `go` so that its free and malloc fall while the counter is armed.
    std::thread other ([&go] {
        while (! go.load())
            std::this_thread::yield();
        std::free (kept);
        kept = std::malloc (32);
    });
    std::size_t allocations = 0, frees = 0;
    {
        const ScopedAllocationCounter counter;
        go.store (true);
        // The join puts the other thread's write to `kept` before this thread's free of that
        // 32-byte block.
        other.join();
        {
            const ScopedAllocationCounter inner;
        }
        std::free (kept); // still counted: the inner counter gave the arming back
        allocations = counter.allocations();
        frees = counter.frees();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 1u);
}
} // namespace
