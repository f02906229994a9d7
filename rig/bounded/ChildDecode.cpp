#include "rig/bounded/ChildDecode.h"

#include "rig/bounded/RegularFileStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace rig::bounded::childDecode
{
namespace
{
constexpr int argumentCount = 7;

std::optional<juce::int64> number (const char* text)
{
    if (text == nullptr || *text == 0)
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll (text, &end, 10);
    if (errno != 0 || *end != 0 || value < 0)
        return std::nullopt;
    return (juce::int64) value;
}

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

std::vector<std::string> Request::arguments() const
{
    return { flac ? "flac" : "ogg", std::to_string (streamStart), std::to_string (fileBytes), std::to_string (channels),
             std::to_string (sampleRate), std::to_string (frames), std::to_string (parent) };
}

std::optional<Request> Request::parse (int count, const char* const* arguments)
{
    if (count != argumentCount)
        return std::nullopt;
    const juce::String format (arguments[0]);
    std::array<juce::int64, argumentCount - 1> values {};
    for (int i = 1; i < argumentCount; ++i)
    {
        const auto value = number (arguments[i]);
        if (! value)
            return std::nullopt;
        values[(size_t) i - 1] = *value;
    }
    if ((format != "flac" && format != "ogg") || values[2] < 1 || values[2] > 2)
        return std::nullopt;
    Request request;
    request.flac = format == "flac";
    request.streamStart = values[0];
    request.fileBytes = values[1];
    request.channels = (int) values[2];
    request.sampleRate = values[3];
    request.frames = values[4];
    request.parent = values[5];
    return request;
}

bool limitThisProcess (juce::int64 parent)
{
    // Killed with the program, however it ends; a program gone before this line is seen by its parent's change.
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);
    if ((juce::int64) ::getppid() != parent)
        return false;
    const auto limit = [] (int resource, rlim_t soft, rlim_t hard) {
        const rlimit value { soft, hard };
        ::setrlimit (resource, &value);
    };
    limit (RLIMIT_CORE, 0, 0);
    // SIGXCPU at the soft limit ends the process; the hard one, a second later, kills it if that is caught.
    limit (RLIMIT_CPU, Limits::cpuSeconds, Limits::cpuSeconds + 1);
#if ! defined(TARVOLEN_ADDRESS_SANITIZER)
    // AddressSanitizer reserves terabytes of shadow: its own limit on resident memory stands in for this one.
    limit (RLIMIT_AS, (rlim_t) Limits::addressBytes, (rlim_t) Limits::addressBytes);
#endif
    return true;
}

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
} // namespace rig::bounded::childDecode
