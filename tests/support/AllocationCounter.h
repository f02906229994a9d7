#pragma once

#include <cstddef>

namespace testing_support
{
/**
    Counts the heap calls the current thread makes while armed: allocations through operator new (replaced
    globally by this file) and the malloc family (wrapped at link time, so JUCE's own buffers are seen too),
    and frees through operator delete and free. The audio thread may do neither: a free takes the
    allocator's locks just as an allocation does.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    /** Allocations and frees made on this thread since construction. */
    std::size_t count() const { return allocations() + frees(); }
    std::size_t allocations() const;
    std::size_t frees() const;
    /** Bytes the allocations on this thread asked for since construction, freed or not: what a reader of a
        hostile file would have cost had every request been granted. */
    std::size_t bytesAskedFor() const;

private:
    std::size_t allocationsAtStart;
    std::size_t freesAtStart;
    std::size_t bytesAtStart;
    bool wasArmed;
};
} // namespace testing_support
