/*
 * Keeps one running tally per thread, raised by each wrapped call while that thread is armed; the
 * call then goes on to the real allocator.
 */
#include "tests/rig/model/MallocCounter.h"

namespace
{
thread_local bool armed = false;
thread_local std::size_t calls = 0;

void note()
{
    if (armed)
        ++calls;
}
} // namespace

extern "C"
{
    void* __real_malloc (std::size_t size);
    void* __real_calloc (std::size_t count, std::size_t size);
    void* __real_realloc (void* p, std::size_t size);

    void* __wrap_malloc (std::size_t size)
    {
        note();
        return __real_malloc (size);
    }
    void* __wrap_calloc (std::size_t count, std::size_t size)
    {
        note();
        return __real_calloc (count, size);
    }
    void* __wrap_realloc (void* p, std::size_t size)
    {
        note();
        return __real_realloc (p, size);
    }
}

namespace testcat
{
// The tally is never set back, so counters can nest: each subtracts its own start, and the inner
// one restores the outer's armed state when it goes.
ScopedMallocCounter::ScopedMallocCounter() : startCount (calls), wasArmed (armed) { armed = true; }
ScopedMallocCounter::~ScopedMallocCounter() { armed = wasArmed; }
std::size_t ScopedMallocCounter::count() const { return calls - startCount; }
} // namespace testcat
