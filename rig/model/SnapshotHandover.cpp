/*
 * Passes snapshots between three owning slots by pointer swaps alone, so a handover frees nothing
 * and displaced snapshots go back to the caller.
 */
#include "rig/model/SnapshotHandover.h"

#include "rig/model/RigRuntime.h"

#include <utility>

namespace rig
{
SnapshotHandover::SnapshotHandover() = default;
SnapshotHandover::~SnapshotHandover() = default;

std::unique_ptr<RigRuntime> SnapshotHandover::put (std::unique_ptr<RigRuntime> next, bool waits) noexcept
{
    std::swap (waits ? incoming : current, next);
    return next;
}

bool SnapshotHandover::handOver() noexcept
{
    // Both swaps rely on this slot being empty: an older snapshot left here would end up in
    // `incoming`.
    if (playedOut != nullptr)
        return false;
    std::swap (playedOut, current);
    std::swap (current, incoming);
    waiting.store (true);
    return true;
}

std::unique_ptr<RigRuntime> SnapshotHandover::settle() noexcept
{
    // With nothing incoming, `current` stays and the result is null.
    if (incoming != nullptr)
        std::swap (current, incoming);
    return std::move (incoming);
}

std::unique_ptr<RigRuntime> SnapshotHandover::takePlayedOut() noexcept
{
    waiting.store (false);
    return std::move (playedOut);
}
} // namespace rig
