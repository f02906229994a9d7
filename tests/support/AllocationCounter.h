#pragma once

#include <cstddef>

namespace testing_support
{
/**
    Counts heap allocations made by the current thread while armed: operator new (replaced globally by this
    file) and the malloc family (wrapped at link time), so JUCE's own buffer allocations are seen too.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    /** Allocations made on this thread since construction. */
    std::size_t count() const;

private:
    std::size_t startCount;
    bool wasArmed;
};
} // namespace testing_support
