/*
 * A block either keeps its uid at once in `claim` or waits in a list until `finish` knows the
 * largest uid named; `resolve` relies on the moves recorded there, so it comes last.
 */
#include "rig/model/PresetUids.h"

#include <algorithm>
#include <climits>

namespace rig
{
namespace
{
    bool inRange (std::int64_t uid) { return uid >= 0 && uid <= PresetUids::maxUid; }
} // namespace

void PresetUids::claim (Block& block, std::optional<std::int64_t> wanted)
{
    if (wanted.has_value() && inRange (*wanted) && taken.insert (*wanted).second)
    {
        block.setUid ((int) *wanted);
        note (*wanted);
        return;
    }
    renumbered.push_back ({ &block, wanted });
}

void PresetUids::note (std::int64_t uid)
{
    if (inRange (uid))
        largestNamed = std::max (largestNamed, uid);
}

int PresetUids::finish (int counter)
{
    // With `counter` at 5 and 9 the largest uid named, numbering starts at 10; with nothing noted,
    // `largestNamed + 1` is 0 and `counter` decides.
    auto next = std::max ((std::int64_t) counter, largestNamed + 1);
    for (const auto& [block, wanted] : renumbered)
    {
        block->setUid ((int) next++);
        // A repeated in-range uid stays with its first block; only a uid no block kept can move.
        if (wanted.has_value() && ! inRange (*wanted))
            moved.emplace (*wanted, block->uid());
    }
    renumbered.clear();
    return (int) next;
}

std::optional<int> PresetUids::resolve (std::int64_t uid) const
{
    if (const auto found = moved.find (uid); found != moved.end())
        return found->second;
    if (inRange (uid))
        return (int) uid;
    // Clamping keeps the value negative, where a bare cast to int could wrap it onto a real
    // block's uid.
    if (uid < 0)
        return (int) std::max (uid, (std::int64_t) INT_MIN);
    return std::nullopt;
}
} // namespace rig
