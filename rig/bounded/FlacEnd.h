#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace rig::bounded
{
/**
    Where the audio of a FLAC stream ends, read from its last frame's header. A decoder plays as many frames as the
    stream information declares and leaves the rest unheard: a stream that declares fewer than it holds would play
    cut short, down to a single sample, without a word. The last frame is the one whose header (its sync code and
    checksum) and whole body (its own checksum) end where the file does, or just before an ID3v1 tag; only the few
    kilobytes a frame of the stream can take are read. Any thread.
*/
struct FlacEnd
{
    /** The frames the stream starting at `streamStart` holds, by its last frame; none when no last frame is found
        whole (a file cut inside it, a stream of blocks of several sizes numbered by frame). Leaves the stream
        anywhere. */
    static std::optional<juce::int64> framesHeld (juce::InputStream& in, juce::int64 streamStart);
};
} // namespace rig::bounded
