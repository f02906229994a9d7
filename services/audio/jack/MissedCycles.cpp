#include "services/audio/jack/MissedCycles.h"

namespace services
{
bool MissedCycles::near (std::int64_t at, std::uint32_t now) const noexcept
{
    if (at == none)
        return false;
    const auto window = sameHoleCycles * cycleFrames.load (std::memory_order_relaxed);
    // Unsigned: a mark after `now` (the other thread's clock a little ahead) wraps far and counts as near only
    // when it is within the window the other way round.
    const auto apart = (std::uint32_t) (now - (std::uint32_t) at);
    return apart <= window || (std::uint32_t) ((std::uint32_t) at - now) <= window;
}

void MissedCycles::seen (std::uint32_t at, bool byTheGraph) noexcept
{
    const bool continues = inHole;
    inHole = true;
    if (continues)
        return; // the cycles skipped after a late end are the same hole
    if (near (lastReportAt.exchange (none, std::memory_order_relaxed), at))
    {
        // The server's report of this hole was counted already, as the graph's: a late end shows it the program's.
        if (! byTheGraph)
            graphHoles.fetch_sub (1, std::memory_order_relaxed);
        return;
    }
    lastSeenAt.store (at, std::memory_order_relaxed);
    holes.fetch_add (1, std::memory_order_relaxed);
    if (byTheGraph)
        graphHoles.fetch_add (1, std::memory_order_relaxed);
}

void MissedCycles::cycleBegins (std::uint32_t frameTime, std::uint32_t frames) noexcept
{
    const auto previous = cycleFrames.load (std::memory_order_relaxed);
    const auto moved = (std::uint32_t) (frameTime - lastFrameTime);
    lastFrameTime = frameTime;
    cycleFrames.store (frames, std::memory_order_relaxed);
    // A clock that went back (a server started again) or moved less than two cycles (a quantum change, a cycle
    // played again to catch up) left no cycle out.
    if (previous == 0 || (std::int32_t) moved < 0 || moved < 2 * previous)
        return;
    // After a cycle the client ended in time (a late one's skipped cycles are its own hole, counted already).
    seen (frameTime, true);
}

void MissedCycles::cycleEnds (bool afterTheNextBegan) noexcept
{
    if (afterTheNextBegan)
        seen (lastFrameTime, false);
    else
        inHole = false;
}

void MissedCycles::serverReportedLate (std::uint32_t now) noexcept
{
    if (near (lastSeenAt.exchange (none, std::memory_order_relaxed), now))
        return; // the client's thread saw this hole
    // The graph's until the client's thread shows a late end of its own near it: a server reports the cycles its
    // driver ran late, or another client made it miss, to every client.
    lastReportAt.store (now, std::memory_order_relaxed);
    holes.fetch_add (1, std::memory_order_relaxed);
    graphHoles.fetch_add (1, std::memory_order_relaxed);
}
} // namespace services
