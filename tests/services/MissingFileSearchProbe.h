#pragma once

#include "services/files/MissingFileSearch.h"

namespace services
{
/** Reads whether a search is under way. */
struct MissingFileSearchProbe
{
    const MissingFileSearch& search;

    /** From `start` until its result is handed over or the search is cancelled. Message thread. */
    bool isSearching() const { return search.searching; }
};
} // namespace services
