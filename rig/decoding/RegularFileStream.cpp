#include "rig/decoding/RegularFileStream.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rig::decoding
{
RegularFileStream::RegularFileStream (const juce::File& file, const nam::StopQuestion& stop) : stopQuestion (&stop)
{
    // Non-blocking: opening a FIFO for reading otherwise waits for a writer that never comes, and a device's
    // open may wait on the device.
    fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        state = errno == ENOENT || errno == ENOTDIR ? Opened::missing : Opened::unreadable;
        return;
    }
    struct stat status {};
    if (::fstat (fd, &status) != 0)
        return;
    if (! S_ISREG (status.st_mode))
    {
        state = Opened::notAFile;
        return;
    }
    length = (juce::int64) status.st_size;
    state = Opened::ok;
}

RegularFileStream::RegularFileStream (int descriptor, juce::int64 expectedLength) : fd (descriptor)
{
    struct stat status {};
    if (fd < 0 || ::fstat (fd, &status) != 0)
        return;
    if (! S_ISREG (status.st_mode))
    {
        state = Opened::notAFile;
        return;
    }
    length = std::max<juce::int64> (0, expectedLength);
    state = Opened::ok;
}

RegularFileStream::~RegularFileStream()
{
    if (fd >= 0)
        ::close (fd);
}

int RegularFileStream::read (void* destination, int bytes)
{
    if (state != Opened::ok || bytes <= 0)
        return 0;
    if (stopQuestion->stopRequested())
    {
        wasStopped = true;
        return 0;
    }
    const auto wanted = (size_t) std::min<juce::int64> (bytes, std::max<juce::int64> (0, length - position));
    size_t filled = 0;
    while (filled < wanted)
    {
        const auto got = ::pread (fd, static_cast<char*> (destination) + filled, wanted - filled, (off_t) (position + (juce::int64) filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            // An error, or a file cut shorter since the open: nothing more will come, however often it is asked.
            wasCut = true;
            break;
        }
        filled += (size_t) got;
    }
    position += (juce::int64) filled;
    return (int) filled;
}

bool RegularFileStream::setPosition (juce::int64 newPosition)
{
    position = juce::jlimit<juce::int64> (0, length, newPosition);
    return position == newPosition;
}
} // namespace rig::decoding
