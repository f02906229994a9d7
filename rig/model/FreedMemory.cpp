#include "rig/model/FreedMemory.h"

#if defined(__GLIBC__)
    #include <malloc.h>
#endif

namespace rig
{
void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim (0);
#endif
}
} // namespace rig
