#pragma once

#include "rig/blocks/pitch/engine/SpliceSearch.h"

#include <cmath>

namespace rig
{
/** Reads the scores of the last splice search. */
struct SpliceSearchProbe
{
    const SpliceSearch& search;

    /** The score of read distance `first` + `index`. */
    double score (int index) const { return search.products[(size_t) index] / std::sqrt (search.energies[(size_t) index]); }
};
} // namespace rig
