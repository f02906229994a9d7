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
