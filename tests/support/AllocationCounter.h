#pragma once

#include <cstddef>

namespace testing_support
{
/**
    Counts heap allocations made by the current thread while armed. Linking this file replaces the global
    operator new, so any test executable that uses it sees every allocation of the code under test.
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
