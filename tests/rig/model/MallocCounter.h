#pragma once

#include <cstddef>

namespace testcat
{
/**
    Counts malloc, calloc and realloc calls made by the current thread while armed. JUCE's buffers allocate
    with malloc rather than operator new, so the operator new counter alone would miss them; the test
    executable is linked with --wrap for these three functions, which routes every call from our code and
    from the statically linked JUCE library through here.
*/
class ScopedMallocCounter
{
public:
    ScopedMallocCounter();
    ~ScopedMallocCounter();

    ScopedMallocCounter (const ScopedMallocCounter&) = delete;
    ScopedMallocCounter& operator= (const ScopedMallocCounter&) = delete;

    std::size_t count() const;

private:
    std::size_t startCount;
    bool wasArmed;
};
} // namespace testcat
