/*
 * Manages a raw byte block whose reserved size runs ahead of its used size. Resize goes to the
 * allocator when the request exceeds the reserve or falls far below it, and otherwise just records
 * the new size.
 */
#include "rig/dsp/resampler/WDL_HeapBuf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace dsp
{
namespace
{
constexpr int pageBytes = 4096;
constexpr int maxExtraBytes = 4194304;
// Leaves room for the allocator's own header, so a block plus header fills whole pages.
constexpr int allocatorOverhead = 96;

long long roundDownToPage (long long bytes)
{
    return bytes / pageBytes * pageBytes;
}
} // namespace

WDL_HeapBuf::~WDL_HeapBuf()
{
    std::free (data);
}

void* WDL_HeapBuf::Resize (int newSize, bool allowShrink)
{
    newSize = std::max (newSize, 0);
    if (newSize == size)
        return Get();

    const bool mustGrow = newSize > allocated;
    // With 100000 bytes reserved and a granularity of 4096, memory is given back below 50000
    // bytes.
    const bool mayShrink = allowShrink && newSize < size
                           && newSize < std::max (1, std::min (allocated - 4 * granularity, allocated / 2));

    if (mustGrow || mayShrink)
    {
        if (newSize == 0)
        {
            std::free (data);
            data = nullptr;
            allocated = 0;
        }
        else
        {
            long long extra = std::min (roundDownToPage (std::max (newSize / 2, granularity)), (long long) maxExtraBytes);
            // At least one page extra outweighs what rounding down removes, so the result always
            // covers newSize: 10000 bytes reserve 12192.
            if (extra == 0)
                extra = pageBytes;
            const long long wanted = roundDownToPage (newSize + extra + allocatorOverhead) - allocatorOverhead;
            if (wanted > std::numeric_limits<int>::max())
                return Get();
            const int newAllocation = (int) wanted;

            if (newAllocation != allocated)
            {
                void* grown = std::realloc (data, (size_t) newAllocation);
                if (grown == nullptr)
                {
                    // A failed realloc leaves the old block valid, so it can still be copied from
                    // or kept.
                    grown = std::malloc ((size_t) newAllocation);
                    if (grown == nullptr)
                        return Get();
                    if (data != nullptr)
                        std::memcpy (grown, data, (size_t) std::min (size, newSize));
                    std::free (data);
                }
                data = grown;
                allocated = newAllocation;
            }
        }
    }

    // Set last, so the failure returns above keep the old size.
    size = newSize;
    return Get();
}
} // namespace dsp
