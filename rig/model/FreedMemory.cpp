#include "rig/model/FreedMemory.h"

// First: a standard header brings glibc's own macros, which the test below reads.
#include <atomic>

// Under a sanitizer's allocator glibc's heaps may never have been set up: glibc's trim then walks a heap with no top
// chunk and faults.
#if defined(__GLIBC__) && ! defined(TARVOLEN_SANITIZER_ALLOCATOR)
    #include <malloc.h>
#endif

namespace rig
{
namespace
{
std::atomic<bool> fileMemoryFreed { false };

#if defined(__GLIBC__) && ! defined(TARVOLEN_SANITIZER_ALLOCATOR)
/** glibc raises its thresholds to the size of each large block freed: after a capture's 8 MB of weights went, the
    next pieces of that size came from a load thread's heap, whose free top stayed resident below the raised trim
    threshold, and a trim leaves a thread heap's top alone. Fixed, large blocks come and go with mappings of their
    own, and a heap's top is given back once it passes 128 KB. Set before main, for every thread's heap. */
[[maybe_unused]] const bool thresholdsFixed = [] {
    constexpr int fixedBytes = 128 * 1024;
    return mallopt (M_MMAP_THRESHOLD, fixedBytes) == 1 && mallopt (M_TRIM_THRESHOLD, fixedBytes) == 1;
}();
#endif
} // namespace

void returnFreedMemory()
{
#if defined(__GLIBC__) && ! defined(TARVOLEN_SANITIZER_ALLOCATOR)
    malloc_trim (0);
#endif
}

void noteFreedFileMemory() noexcept
{
    fileMemoryFreed.store (true, std::memory_order_release);
}

void returnNotedMemory()
{
    if (fileMemoryFreed.exchange (false, std::memory_order_acq_rel))
        returnFreedMemory();
}
} // namespace rig
