/*
 * Tallies the heap allocations, frees and requested bytes of the calling thread while a counter
 * scope is alive on it. Calls come in by two routes, the wrapped C functions and the replaced
 * operators new and delete, and both feed the same thread-local tallies. The operators go past the
 * wrappers to the real functions, so one new counts once. The tallies are never reset: a scope
 * notes them at its start and reports the difference.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool armed = false;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t freeCount = 0;
thread_local std::size_t requestedBytes = 0;

void noteAllocation (std::size_t bytes) noexcept
{
    if (armed)
    {
        ++allocationCount;
        // Stops at SIZE_MAX instead of wrapping: with 100 bytes tallied, a request of SIZE_MAX
        // would otherwise leave 99.
        requestedBytes = bytes > SIZE_MAX - requestedBytes ? SIZE_MAX : requestedBytes + bytes;
    }
}

void noteFree (const void* p) noexcept
{
    // free (nullptr) never reaches the allocator.
    if (armed && p != nullptr)
        ++freeCount;
}
} // namespace

// JUCE's buffers allocate with malloc rather than operator new: the executables are linked with --wrap for the
// malloc family and free, which routes every call from our code and the statically linked JUCE library through here.
extern "C"
{
    void* __real_malloc (std::size_t size);
    void* __real_calloc (std::size_t count, std::size_t size);
    void* __real_realloc (void* p, std::size_t size);
    void __real_free (void* p);

    void* __wrap_malloc (std::size_t size)
    {
        noteAllocation (size);
        return __real_malloc (size);
    }
    void* __wrap_calloc (std::size_t count, std::size_t size)
    {
        // A product that overflows asks for more than any allocator holds.
        noteAllocation (size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size);
        return __real_calloc (count, size);
    }
    void* __wrap_realloc (void* p, std::size_t size)
    {
        // Counts as one allocation of the whole new size, even when the block grows in place, and
        // the old block is not counted as freed.
        noteAllocation (size);
        return __real_realloc (p, size);
    }
    void __wrap_free (void* p)
    {
        noteFree (p);
        __real_free (p);
    }
}

namespace
{
void* countedAllocate (std::size_t size)
{
    // Noted before the attempt, so a request that fails counts too.
    noteAllocation (size);
    // malloc (0) may return null, which would be taken for exhaustion here, while operator new
    // must return a pointer even for size 0.
    if (void* p = __real_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAllocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation (size);
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc expects a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 =
    // 128. The tally keeps the 100 asked for.
    const auto rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;
    throw std::bad_alloc();
}

void countedFree (void* p) noexcept
{
    noteFree (p);
    // Also releases the aligned blocks, as free takes what aligned_alloc returned.
    __real_free (p);
}
} // namespace

void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the program, so failure becomes null.
    try { return countedAllocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return countedAllocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAllocateAligned (size, a); }
void operator delete (void* p) noexcept { countedFree (p); }
void operator delete[] (void* p) noexcept { countedFree (p); }
void operator delete (void* p, std::size_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::size_t) noexcept { countedFree (p); }
void operator delete (void* p, std::align_val_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { countedFree (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { countedFree (p); }

namespace testing_support
{
ScopedAllocationCounter::ScopedAllocationCounter()
    : allocationsAtStart (allocationCount), freesAtStart (freeCount), bytesAtStart (requestedBytes), wasArmed (armed)
{
    armed = true;
}

// Restores rather than clears, so an inner scope's end leaves an outer one counting.
ScopedAllocationCounter::~ScopedAllocationCounter() { armed = wasArmed; }

// Meaningful only on the thread that made the scope, as each thread has its own tallies.
std::size_t ScopedAllocationCounter::allocations() const { return allocationCount - allocationsAtStart; }
std::size_t ScopedAllocationCounter::frees() const { return freeCount - freesAtStart; }
std::size_t ScopedAllocationCounter::bytesAskedFor() const { return requestedBytes - bytesAtStart; }
} // namespace testing_support
