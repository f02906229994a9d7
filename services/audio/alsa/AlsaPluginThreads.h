#pragma once

#include <mutex>
#include <set>
#include <sys/types.h>

namespace services
{
/**
    The threads a sound server's ALSA plug-in starts in the process as its PCMs open (PipeWire's: a loop thread it
    names "alsa-pipewire" and a data thread it leaves unnamed, a PCM each), told from any other thread the program
    starts meanwhile. Held around the opens on the thread that opens, it names that thread with a mark of its own:
    a thread takes its name from the thread that starts it, so an unnamed thread of the plug-in carries the mark
    for good, and no thread started elsewhere does. Opens held by two threads at once take turns.

    Late on those threads, the graph goes on without the stream whatever the stream keeps queued: where the desktop
    gave them no real-time scheduling (no RTKit reachable) but the process may grant it, `raise` gives it them.
*/
class AlsaPluginThreads
{
public:
    /** Marks the calling thread, which opens the PCMs next. */
    AlsaPluginThreads();
    /** Gives the calling thread its name back. */
    ~AlsaPluginThreads();

    /** Runs those of the threads started since the mark that carry it or the plug-ins' own names, and that run
        unprivileged, at real-time `priority` (SCHED_FIFO); refused, they run as they were. */
    void raise (int priority) const;

    /** The mark the opening thread carries, and the plug-in's unnamed threads after it. */
    static constexpr const char* mark = "ALSA plug-in";

private:
    static std::mutex opening;
    std::lock_guard<std::mutex> turn { opening };
    char ownName[16] {};
    std::set<pid_t> before;
};
} // namespace services
