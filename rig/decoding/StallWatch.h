#pragma once

#include "platform/MonotonicClock.h"

#include <cstdint>
#include <ctime>
#include <sys/types.h>

namespace rig::decoding
{
/**
    Whether a child process still gets on with its work: it used a core, wrote something, or waits for a core,
    since the watch last looked. A decoder that does none of these for `patience` (stopped, asleep on a hung
    mount, waiting on a lock it never gets) will not finish, however long it is given; one slowed by a busy
    machine still uses a core now and then, or waits in the run queue. Watches a child that is not yet reaped,
    whose process id cannot name another process meanwhile. One thread.
*/
class StallWatch
{
public:
    StallWatch (pid_t child, std::int64_t patienceMicroseconds);

    /** Notes that the process wrote something. */
    void wrote() { lastProgress = platform::microsecondsNow(); }

    /** Whether the process has made no progress for the patience; looks at it now. */
    bool stalled();

private:
    /** The process's processor time in nanoseconds, or -1 where it cannot be read. */
    long long processorNanoseconds() const;
    /** Whether the kernel has the process running or waiting for a core. */
    bool runnable() const;

    const pid_t pid;
    const std::int64_t patience; // microseconds
    clockid_t processorClock {};
    bool haveProcessorClock = false;
    long long lastProcessor = -1;
    std::int64_t lastProgress; // on the program's clock
};
} // namespace rig::decoding
