#pragma once

#include <juce_core/juce_core.h>

namespace rig
{
/**
    A process as the kernel tells it from any other that takes its id after it: its id and the moment it started, in
    the kernel's clock ticks since boot. Any thread.
*/
struct RunningProcess
{
    int pid = 0;
    juce::int64 startTicks = 0;

    /** The process that has id `pid` now; a start of 0 when none has, or /proc cannot be read. */
    static RunningProcess of (int pid);

    /** Whether that very process still runs: false once it has ended, also while it waits for its parent to take
        its end (a zombie, which `kill (pid, 0)` still finds), and when another process has taken its id. */
    bool stillRuns() const;
};
} // namespace rig
