#include "rig/decoding/decoder/FileDecode.h"

#include "rig/decoding/RegularFileStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace rig::decoding::childDecode
{
namespace
{
/**
    The stream a decoder reads, telling whether it was asked for bytes past the file's end. JUCE's FLAC reader reads
    the frames a file no longer holds as silence: a decoder that met the end while samples were still owed read a
    file cut short, whose silence is no part of it. A whole file's last frame ends where its bytes end, and nothing
    asks for more once it is read.
*/
class EndWatch : public juce::InputStream
{
public:
    explicit EndWatch (juce::InputStream& stream) : source (stream) {}

    bool metTheEnd() const { return readPastEnd; }

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    /** libFLAC asks this before it reads, whenever it needs more of the file than it holds. */
    bool isExhausted() override
    {
        const bool exhausted = source.isExhausted();
        readPastEnd = readPastEnd || exhausted;
        return exhausted;
    }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }
    int read (void* into, int bytes) override
    {
        const int got = source.read (into, bytes);
        readPastEnd = readPastEnd || (bytes > 0 && got <= 0 && source.isExhausted());
        return got;
    }

private:
    juce::InputStream& source;
    bool readPastEnd = false;
};

bool writeAll (int output, const void* data, size_t bytes)
{
    const auto* from = static_cast<const char*> (data);
    while (bytes > 0)
    {
        const auto written = ::write (output, from, bytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        from += written;
        bytes -= (size_t) written;
    }
    return true;
}
} // namespace

int decode (const Request& request, int input, int output)
{
    RegularFileStream file (input, request.fileBytes);
    if (file.opened() != RegularFileStream::Opened::ok)
        return unreadable;
    std::unique_ptr<juce::AudioFormat> format;
    if (request.flac)
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    juce::SubregionStream stream (&file, request.streamStart, -1, false);
    // The reader owns the watch from here, and deletes it when it does not open; the watch never owns the stream.
    auto* watched = new EndWatch (stream);
    const std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (watched, true));
    if (file.cut())
        return cutShort;
    if (reader == nullptr || (int) reader->numChannels != request.channels || reader->sampleRate != (double) request.sampleRate)
        return unreadable;
    // The header walk takes an Ogg file's length from its last page's position; the decoder counts from its first
    // sample's, which only a stream cut out of a longer one puts anywhere but at 0.
    if (reader->lengthInSamples != request.frames)
        return request.flac || reader->lengthInSamples > request.frames ? unreadable : startsLate;

    juce::AudioBuffer<float> piece (request.channels, framesPerPiece);
    for (juce::int64 start = 0; start < request.frames; start += framesPerPiece)
    {
        const int count = (int) std::min<juce::int64> (framesPerPiece, request.frames - start);
        if (! reader->read (&piece, 0, count, start, true, request.channels == 2))
            return unreadable;
        // A decoder reads a cut file's missing part as silence: what came of it is no part of the file. An Ogg
        // file's length comes from its last whole page, so its end is met only once its sound is done.
        if (file.cut() || (request.flac && watched->metTheEnd()))
            return cutShort;
        for (int ch = 0; ch < request.channels; ++ch)
            if (! writeAll (output, piece.getReadPointer (ch), (size_t) count * sizeof (float)))
                return unreadable;
    }
    return decoded;
}
} // namespace rig::decoding::childDecode
