#include "rig/decoding/StallWatch.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace rig::decoding
{
StallWatch::StallWatch (pid_t child, std::int64_t patienceMicroseconds)
    : pid (child), patience (patienceMicroseconds), lastProgress (platform::microsecondsNow())
{
    haveProcessorClock = ::clock_getcpuclockid (pid, &processorClock) == 0;
    lastProcessor = processorNanoseconds();
}

bool StallWatch::stalled()
{
    const auto now = platform::microsecondsNow();
    if (const auto used = processorNanoseconds(); used != lastProcessor)
    {
        lastProcessor = used;
        lastProgress = now;
        return false;
    }
    if (platform::elapsedSince (lastProgress, now) < patience)
        return false;
    // A process starved of a core by a busy machine is not stalled: it runs as soon as it gets one.
    if (runnable())
    {
        lastProgress = now;
        return false;
    }
    return true;
}

long long StallWatch::processorNanoseconds() const
{
    timespec used {};
    if (! haveProcessorClock || ::clock_gettime (processorClock, &used) != 0)
        return -1;
    return (long long) used.tv_sec * 1000000000ll + used.tv_nsec;
}

bool StallWatch::runnable() const
{
    const auto path = "/proc/" + std::to_string (pid) + "/stat";
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::array<char, 512> text {};
    const auto got = ::read (fd, text.data(), text.size() - 1);
    ::close (fd);
    if (got <= 0)
        return false;
    // The state follows the name, which is in parentheses and may hold any character, its last one included.
    const auto* nameEnd = static_cast<const char*> (::memrchr (text.data(), ')', (size_t) got));
    return nameEnd != nullptr && nameEnd + 2 < text.data() + got && nameEnd[2] == 'R';
}
} // namespace rig::decoding
