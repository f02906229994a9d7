#pragma once

#include "nam/stop_question.h"

#include <juce_core/juce_core.h>

namespace rig::bounded
{
/**
    What a FLAC or Ogg Vorbis file declares of its audio, read by this program before any decoder sees the file:
    the decoders' own openings decode or walk the whole file when its length is unknown (FLAC) or when it chains
    many streams (Ogg), without a question whether to stop, and keep what they read of every stream.

    FLAC: the STREAMINFO block that must open the file gives the rate, the channels and the count of frames; a
    count of 0 means the encoder did not know it. Ogg: the pages are walked by their headers alone, asking the
    stop question between them; the first page must open a Vorbis stream, whose identification gives the rate
    and the channels, every page must belong to it and the last page's position gives the count of frames; zero
    bytes after the last page (a download's padding) are no page and hide none. A second stream, chained after the
    first or beside it, is refused: a response is one sound; so is an Opus stream, told apart for the player, a
    file of more pages than any response needs, and a setup that declares more work than the file can need
    (`VorbisSetup`). Nothing is allocated.
*/
struct CompressedHeader
{
    enum class Verdict
    {
        notCompressed, // neither FLAC nor Ogg
        readable,
        unreadable,
        unknownLength, // a FLAC whose STREAMINFO gives no length
        chained,       // an Ogg file of more than one stream
        opus,          // an Ogg file of Opus, not Vorbis
        tooMuchWork,   // an Ogg Vorbis setup that declares far more than the file can need (`VorbisSetup`)
        stopped
    };

    enum class Format
    {
        flac,
        oggVorbis
    };

    /** Reads the header of the file the stream holds, from its start; leaves the stream anywhere. */
    static CompressedHeader read (juce::InputStream& in, const nam::StopQuestion& stop = nam::StopQuestion::never());

    /** More pages than a response of the longest kind fills (10 s at 384 kHz, in packets of the shortest block
        each on a page of its own): a walk of a file of empty pages ends here, in a few tens of milliseconds. */
    static constexpr int maxOggPages = 1 << 16;

    Verdict verdict = Verdict::notCompressed;
    Format format = Format::flac;
    int channels = 0;
    double sampleRate = 0.0;
    juce::int64 frames = 0;
    /** Where the stream starts in the file: after an ID3v2 tag in front of a FLAC stream, else 0. */
    juce::int64 streamStart = 0;
};
} // namespace rig::bounded
