#include "rig/model/FreedMemory.h"

// Under a sanitizer the sanitizer's allocator serves every allocation and glibc's heaps may never have been set up:
// glibc's trim then walks a heap with no top chunk and faults.
#if defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        #define TARVOLEN_SANITIZER_ALLOCATOR 1
    #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define TARVOLEN_SANITIZER_ALLOCATOR 1
#endif

#if defined(__GLIBC__) && ! defined(TARVOLEN_SANITIZER_ALLOCATOR)
    #include <malloc.h>
#endif

namespace rig
{
void returnFreedMemory()
{
#if defined(__GLIBC__) && ! defined(TARVOLEN_SANITIZER_ALLOCATOR)
    malloc_trim (0);
#endif
}
} // namespace rig
