/*
 * Keeps thread-local running totals of the memory and work that models under construction ask for,
 * and throws once a total passes its limit. A ScopedModelBudget makes successive reservations add
 * up; without one, a reservation is compared with the limit by itself.
 */
#include "nam/limits.h"

#include <stdexcept>

namespace nam::limits
{
namespace
{
thread_local int gScopeDepth = 0;
thread_local std::int64_t gReservedBytes = 0;
thread_local std::int64_t gReservedWork = 0;

std::string megabytes (std::int64_t bytes)
{
    // Rounds up, so a total one byte over 512 MB reads as 513 MB and not as the limit itself.
    return std::to_string ((bytes + (1 << 20) - 1) >> 20) + " MB";
}
} // namespace

void check_at_most (std::int64_t value, std::int64_t limit, const std::string& what)
{
    if (value > limit)
        throw std::runtime_error (what + " (" + std::to_string (value) + ") is above the limit of "
                                  + std::to_string (limit));
}

void check_at_least (std::int64_t value, std::int64_t minimum, const std::string& what)
{
    if (value < minimum)
        throw std::runtime_error (what + " (" + std::to_string (value) + ") must be at least "
                                  + std::to_string (minimum));
}

void reserve_model_memory (std::int64_t bytes, const std::string& model)
{
    const std::int64_t total = gScopeDepth > 0 ? gReservedBytes + bytes : bytes;
    if (total > MAX_MODEL_BYTES)
        throw std::runtime_error (model + ": the model needs " + megabytes (total) + " at blocks of "
                                  + std::to_string (MAX_BLOCK_FRAMES) + " frames, above the limit of "
                                  + megabytes (MAX_MODEL_BYTES) + " per model");
    // Stored after the check, so a refused request leaves the total as it was.
    if (gScopeDepth > 0)
        gReservedBytes = total;
}

void reserve_model_work (std::int64_t multiply_adds, const std::string& model)
{
    const std::int64_t total = gScopeDepth > 0 ? gReservedWork + multiply_adds : multiply_adds;
    check_at_most (total, MAX_WORK_PER_FRAME, model + ": multiply-adds per frame");
    if (gScopeDepth > 0)
        gReservedWork = total;
}

ScopedModelBudget::ScopedModelBudget() : outermost (gScopeDepth == 0)
{
    if (outermost)
        gReservedBytes = gReservedWork = 0;
    ++gScopeDepth;
}

ScopedModelBudget::~ScopedModelBudget()
{
    // Runs during exception unwinding too, so a failed load leaves no depth or totals behind for
    // the thread's next one.
    --gScopeDepth;
    if (outermost)
        gReservedBytes = gReservedWork = 0;
}
} // namespace nam::limits
