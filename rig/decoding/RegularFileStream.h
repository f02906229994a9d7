#pragma once

#include "nam/stop_question.h"

#include <juce_core/juce_core.h>

namespace rig::decoding
{
/**
    A regular file's bytes as a stream. The file is opened without waiting and checked on the open descriptor,
    so neither a FIFO or a device named like a file, nor one swapped in between a check and the open, can hold
    the thread; its length is the descriptor's at the open, so a file that grows meanwhile is read no further.
    Given a stop question, the stream reads nothing once the question says stop. Stopped, or finding the file cut
    shorter than it was at the open, it says it is exhausted: a decoder that loops over its reads, asking only
    whether the stream has ended, ends there as at the file's end. Any thread; one thread at a time.
*/
class RegularFileStream final : public juce::InputStream
{
public:
    enum class Opened
    {
        ok,
        missing,
        notAFile, // a folder, a FIFO, a device or a socket
        unreadable
    };

    explicit RegularFileStream (const juce::File& file, const nam::StopQuestion& stop = nam::StopQuestion::never());
    /** Takes over a descriptor another process opened and checked, whose file was `expectedLength` bytes long
        then: a file that is shorter now reads as one cut, however it came to be. */
    RegularFileStream (int descriptor, juce::int64 expectedLength);
    ~RegularFileStream() override;
    RegularFileStream (const RegularFileStream&) = delete;
    RegularFileStream& operator= (const RegularFileStream&) = delete;

    Opened opened() const noexcept { return state; }
    /** Whether the stop question said stop at a read. */
    bool stopped() const noexcept { return wasStopped; }
    /** The open file, for another process to read: this stream keeps it. */
    int descriptor() const noexcept { return fd; }
    /** Whether a read found the file ending before the length it had at the open. */
    bool cut() const noexcept { return wasCut; }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return wasStopped || wasCut || position >= length; }
    int read (void* destination, int bytes) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    int fd = -1;
    Opened state = Opened::unreadable;
    juce::int64 length = 0, position = 0;
    const nam::StopQuestion* stopQuestion = &nam::StopQuestion::never();
    bool wasStopped = false, wasCut = false;
};
} // namespace rig::decoding
