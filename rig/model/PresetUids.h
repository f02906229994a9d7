#pragma once

#include "rig/model/Block.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace rig
{
/**
    Gives the blocks of one preset distinct uids while every footswitch and pedal keeps naming the block it
    named in the file.

    A preset is outside input: its uids may repeat, be missing or be numbers no counter reaches. The reader
    works in two passes. While blocks are read, `claim` keeps each block's own uid when it is in range and no
    earlier block of the preset took it (a repeated uid stays with the first block, as a lookup by uid found
    it). Then `note` learns every uid the assignments name, and `finish` numbers the remaining blocks above the
    largest uid named anywhere, so a new number can never be one an orphan assignment still names. An
    assignment naming a renumbered block's out-of-range uid follows it to its new uid (`resolve`).
*/
class PresetUids
{
public:
    /** Uids a preset may bring, 0 included (older presets start there); the counter can never overflow from here. */
    static constexpr std::int64_t maxUid = std::int64_t { 1 } << 30;

    /** First pass, per block in reading order; `wanted` is the entry's "uid", if it has one. */
    void claim (Block& block, std::optional<std::int64_t> wanted);
    /** A uid an assignment names; all of them before `finish`. */
    void note (std::int64_t uid);
    /** Second pass: numbers the blocks `claim` could not keep, from `counter` up and above every uid named.
        Returns the counter after them. */
    int finish (int counter);

    /** The uid an assignment naming `uid` holds after the load: a renumbered block's new uid, an in-range
        or negative uid unchanged (neither can be a new number), nothing for any other. */
    std::optional<int> resolve (std::int64_t uid) const;

private:
    struct Renumbered
    {
        Block* block;
        std::optional<std::int64_t> wanted;
    };

    std::set<std::int64_t> taken;
    std::vector<Renumbered> renumbered;
    std::map<std::int64_t, int> moved;
    std::int64_t largestNamed = -1;
};
} // namespace rig
