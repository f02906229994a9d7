#pragma once

#include "nam/stop_question.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace nam
{
/** How many elements a long fill writes between two looks at its stop question: half a megabyte of floats' pairs. */
constexpr std::size_t kFillPiece = std::size_t { 1 } << 16;

/**
    Makes `values` `count` value-initialised (zero) elements, asking `stop` between pieces of `kFillPiece`. The first
    touch of tens of megabytes costs a good part of a second of page faults on a busy or virtual machine, which a load
    asked to stop (a quit, another preset) must not wait out. Throws LoadStopped with the pieces before it in place.
    Allocates.
*/
template <typename T>
void assignZeroedAsking (std::vector<T>& values, std::size_t count, const StopQuestion& stop)
{
    values.clear();
    values.reserve (count);
    while (values.size() < count)
    {
        stop.throwIfStopRequested();
        values.resize (std::min (count, values.size() + kFillPiece));
    }
}
} // namespace nam
