#pragma once

#include <juce_core/juce_core.h>

namespace rig::bounded
{
/** How the samples of a WAV or AIFF file lie in it: interleaved frames of `channels` samples of
    `bytesPerSample` each, from `dataStart` on. */
struct SampleLayout
{
    enum class Encoding
    {
        unsignedInt, // offset binary: 8-bit WAV, whose silence is 128, and AIFF-C's "raw "
        signedInt,   // left-justified in its bytes, as AIFF's odd widths are
        floatingPoint
    };

    int channels = 0;
    double sampleRate = 0.0;
    juce::int64 frames = 0;
    int bytesPerSample = 0;
    Encoding encoding = Encoding::signedInt;
    bool bigEndian = false;
    juce::int64 dataStart = 0;

    int bytesPerFrame() const { return channels * bytesPerSample; }
};

/**
    The chunks of a WAV (RIFF or RF64) or AIFF/AIFF-C file, walked once from the start of a stream, every size
    checked against the stream's length. Only the format ("fmt " or "COMM", and RF64's "ds64") and the samples
    ("data" or "SSND") are read; every other chunk (LIST, smpl, cue, MARK, COMT, JUNK...) is stepped over unread,
    whatever it declares inside. A file that gives its format, its sizes or its samples twice is refused:
    readers disagree on which one counts, so no choice between them is safe. Refused too: a chunk, or samples,
    that the file ends before; a sample encoding other than integers of 8 to 32 bits or floats of 32 or 64;
    more chunks than any audio file holds. Nothing is allocated, whatever the file declares.
*/
class AudioChunks
{
public:
    enum class Verdict
    {
        notChunked, // neither a WAV nor an AIFF file: another reader's business
        readable,
        unreadable,
        unsupportedEncoding, // well formed, its samples in an encoding no response is in
        cutShort // the file ends before what its chunks declare
    };

    /** More chunks than any audio file holds: walking millions of empty ones would cost seconds for nothing. */
    static constexpr int maxChunks = 10000;

    /** Walks the chunks from the stream's start; leaves the stream anywhere. */
    explicit AudioChunks (juce::InputStream& in);

    Verdict verdict() const { return result; }
    /** Where the samples are and what they are; meaningful when `verdict` is `readable`. */
    const SampleLayout& layout() const { return samples; }

private:
    Verdict walkWave (juce::InputStream& in, bool rf64);
    Verdict walkAiff (juce::InputStream& in, bool aifc);

    SampleLayout samples;
    Verdict result = Verdict::notChunked;
};
} // namespace rig::bounded
