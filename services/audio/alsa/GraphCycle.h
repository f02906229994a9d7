#pragma once

#include <array>
#include <cstdint>

namespace services
{
/**
    The graph's cycle as a sound server's ALSA route shows it through the stream's capture: the server writes a whole
    cycle into the capture at a time, so every position the capture is seen at differs from the others by whole
    cycles.

    - The greatest common divisor of the last differences is the cycle, whether it is longer than the stream's own
      (several of the stream's cycles come at once) or shorter (seen between two of them).
    - A cycle grown past the stream's is told at once, from a few differences in a row that are whole multiples of
      the least of them (a look late by a cycle sees two): PipeWire's ALSA layer carries no more than a few of a PCM's periods a cycle, so that a stream whose period
      is left far below the graph's cycle loses most of every cycle (aplay does too). Its differences then wander
      around what the layer carries, and their divisor is the stream's own cycle, which would keep the stream there.
    - A stream at another rate than the graph's, which the server converts, gets each graph cycle as that cycle's
      length at the stream's rate, no power of two (235 or 236 frames a 256-frame cycle of a 48 kHz graph at
      44.1 kHz): the least of the steps tells the graph's rate.

    The stream's thread; allocates nothing.
*/
class GraphCycle
{
public:
    /** For a stream of `streamFrames` a cycle. */
    explicit GraphCycle (int streamFrames) noexcept : streamFrames ((std::uint64_t) streamFrames) {}

    /** Forgets the positions seen: the capture starts again from 0. */
    void restart() noexcept;

    /** The capture seen at `position` (frames since its prepare); the cycle once the differences tell one a graph
        runs (a power of two), else 0. */
    int seen (std::uint64_t position) noexcept;

    /** Where the server converts between the graph's rate and the stream's `streamRate`: the graph's rate, a usual
        one (44.1 kHz and its multiples, 48 kHz and its) for which a cycle of a power of two frames comes within a
        frame of the least of the steps kept, the one nearest the stream's; 0 while the steps are whole cycles at the
        stream's rate, too few, or tell no usual rate. */
    double graphRate (double streamRate) const noexcept;

    /** How many differences in a row, each a whole multiple of a step longer than the stream's cycle, tell that
        longer cycle. */
    static constexpr int stepsForLonger = 4;

private:
    static bool graphRuns (std::uint64_t frames) noexcept;
    /** The greatest common divisor of the steps kept. */
    std::uint64_t divisorOfSteps() const noexcept;

    static constexpr int stepsKept = 16;
    const std::uint64_t streamFrames;
    std::array<std::uint64_t, stepsKept> steps {};
    int count = 0, next = 0;
    std::uint64_t last = 0;
    bool haveLast = false;
};
} // namespace services
