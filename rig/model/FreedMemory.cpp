#include "rig/model/FreedMemory.h"

// Under a sanitizer's allocator glibc's heaps may never have been set up: glibc's trim then walks a heap with no top
// chunk and faults.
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
