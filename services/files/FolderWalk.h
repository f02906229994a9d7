#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace services
{
/** How far a walk through one of the player's folders may go. */
struct WalkLimits
{
    int maxDepth = 16;       // folders below the root
    int maxEntries = 50000;  // entries looked at, folders included
};

/** What a walk met besides the files it handed over. */
struct WalkReport
{
    bool cut = false;      // a limit stopped it, or `stop` did, before every entry was seen
    int unnamedFiles = 0;  // files whose names are not UTF-8: no path the program holds can reach them
};

/**
    Hands each regular file under `root` (a link to one included) to `visit`, depth first, the folders of
    each level in the order the system lists them; `visit` returns false to end the walk. The walk stays
    inside `root`: a link to a folder is followed only when it leads to a folder inside it, and each real
    folder is entered once, so neither a link to "/" nor a loop of links takes it anywhere else or round
    for ever. FIFOs, devices and sockets are passed over. Files reached through a link keep the path through
    the link. Any thread; `stop`, when given, is looked at for every entry.
*/
WalkReport walkFiles (const juce::File& root, const std::function<bool (const juce::File&)>& visit,
                      const WalkLimits& limits = {}, const std::atomic<bool>* stop = nullptr);
} // namespace services
