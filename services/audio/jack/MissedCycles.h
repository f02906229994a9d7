#pragma once

#include <atomic>
#include <cstdint>

namespace services
{
/**
    Counts the holes in the program's output: the times a JACK server's graph went on without it. The server's
    xrun reports miss most of them on PipeWire's JACK, where a client that was not ready in time is simply left
    out of the cycle, so the client's thread looks at each cycle itself: a frame time that moved by more than the
    last cycle's frames shows cycles that ran without the client, and a cycle that ended after the next one began
    was played without its output (held back by less than two cycles, the client then runs the next cycle at once,
    and its frame time shows nothing). However many cycles in a row ran without it, the player hears one hole, as
    jackd reports one xrun for it and as the setup screen counts dropouts: a stall of a fifth of a second is one
    dropout, not forty. jackd reports a late client as an xrun as well and shows the same hole in its frame time,
    so a report and a hole the client's thread saw within a few cycles of each other are one hole, counted once.
    Frame times are the server's (jack_nframes_t), compared as they wrap.
*/
class MissedCycles
{
public:
    /** The client's thread, as each cycle begins: the server's frame time at the cycle's start and its frames.
        Lock-free; allocates nothing. */
    void cycleBegins (std::uint32_t frameTime, std::uint32_t frames) noexcept;
    /** The client's thread, as the cycle that last began ends: whether it ended after the server's next cycle
        had begun. Lock-free; allocates nothing. */
    void cycleEnds (bool afterTheNextBegan) noexcept;
    /** The server reported an xrun at its frame time `now`. Any thread; lock-free. */
    void serverReportedLate (std::uint32_t now) noexcept;
    /** The holes counted since the last reset. Any thread. */
    int count() const noexcept { return holes.load (std::memory_order_relaxed); }
    /** Of those, the ones the graph made without the client: a frame time that jumped after a cycle the client
        ended in time, or a server's report with no late end of the client's near it. Any thread. */
    int graphCount() const noexcept { return graphHoles.load (std::memory_order_relaxed); }
    /** Starts the counts again from 0. Any thread. */
    void reset() noexcept
    {
        holes.store (0, std::memory_order_relaxed);
        graphHoles.store (0, std::memory_order_relaxed);
    }

    /** How many cycles apart an xrun report and a gap in the frame time are still the same hole. */
    static constexpr std::uint32_t sameHoleCycles = 4;

private:
    /** Whether the mark `at` (a frame time, or `none`) lies within the same-hole window of `now`, before or after
        it: the two threads' frame times are read at different moments. */
    bool near (std::int64_t at, std::uint32_t now) const noexcept;
    /** The client's thread saw a hole at the frame time `at`: counted unless the output was already in one, or a
        report of it was counted. */
    void seen (std::uint32_t at, bool byTheGraph) noexcept;

    static constexpr std::int64_t none = -1;
    std::atomic<int> holes { 0 };
    std::atomic<int> graphHoles { 0 };
    std::atomic<std::int64_t> lastSeenAt { none };   // frame time of the last hole seen, until a report joins it
    std::atomic<std::int64_t> lastReportAt { none }; // frame time of the last report counted, until a hole seen joins it
    std::atomic<std::uint32_t> cycleFrames { 0 };    // the last cycle's frames, for the window; 0 before the first
    std::uint32_t lastFrameTime = 0;                 // the client's thread only, as below
    bool inHole = false;                             // the output's last cycle so far was a hole
};
} // namespace services
