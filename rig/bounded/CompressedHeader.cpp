#include "rig/bounded/CompressedHeader.h"

#include "rig/bounded/VorbisSetup.h"

#include <array>
#include <cstring>

namespace rig::bounded
{
namespace
{
using Verdict = CompressedHeader::Verdict;

/** Bytes of a FLAC file up to the end of its STREAMINFO's fields this reader uses. */
constexpr int flacHeadBytes = 26;
constexpr int streamInfoType = 0, streamInfoBytes = 34;

CompressedHeader readFlac (const std::array<juce::uint8, flacHeadBytes>& head)
{
    CompressedHeader header;
    header.format = CompressedHeader::Format::flac;
    header.verdict = Verdict::unreadable;
    // The first metadata block: a flag for the last one, its type (7 bits) and its length (24 bits).
    const int type = head[4] & 0x7F;
    const int length = (head[5] << 16) | (head[6] << 8) | head[7];
    if (type != streamInfoType || length != streamInfoBytes)
        return header;
    // After the block and frame sizes (10 bytes): the rate (20 bits), channels - 1 (3), bits - 1 (5) and the
    // count of frames (36).
    juce::uint64 fields = 0;
    for (int i = 18; i < 26; ++i)
        fields = (fields << 8) | head[(size_t) i];
    header.sampleRate = (double) (fields >> 44);
    header.channels = (int) ((fields >> 41) & 7) + 1;
    header.frames = (juce::int64) (fields & 0xFFFFFFFFFull);
    header.verdict = header.frames == 0 ? Verdict::unknownLength : Verdict::readable;
    return header;
}

/** An Ogg page's header: its fixed 27 bytes, then one lacing byte for each of its segments. */
struct OggPage
{
    static constexpr int fixedBytes = 27;
    static constexpr juce::uint8 firstPage = 0x02;

    juce::uint8 flags = 0;
    juce::int64 granule = 0;
    juce::uint32 serial = 0;
    juce::int64 bodyBytes = 0;

    /** False at the end of the file, or where no page starts. */
    bool readFrom (juce::InputStream& in)
    {
        std::array<juce::uint8, fixedBytes> fixed {};
        if (in.read (fixed.data(), fixedBytes) != fixedBytes || std::memcmp (fixed.data(), "OggS", 4) != 0 || fixed[4] != 0)
            return false;
        flags = fixed[5];
        juce::uint64 position = 0;
        for (int i = 13; i >= 6; --i)
            position = (position << 8) | fixed[(size_t) i];
        granule = (juce::int64) position;
        serial = (juce::uint32) fixed[14] | ((juce::uint32) fixed[15] << 8) | ((juce::uint32) fixed[16] << 16) | ((juce::uint32) fixed[17] << 24);
        std::array<juce::uint8, 255> lacing {};
        const int segments = fixed[26];
        if (in.read (lacing.data(), segments) != segments)
            return false;
        bodyBytes = 0;
        for (int i = 0; i < segments; ++i)
            bodyBytes += lacing[(size_t) i];
        return true;
    }
};

/** Whether the bytes from `position` to the end start as a page's do, as far as they go. */
bool startsAsAPage (juce::InputStream& in, juce::int64 position)
{
    std::array<char, 4> start {};
    in.setPosition (position);
    const int got = in.read (start.data(), 4);
    return got >= 0 && std::memcmp (start.data(), "OggS", (size_t) got) == 0;
}

/** Pages walked between two questions whether to stop: a few hundred kilobytes of a file. */
constexpr int pagesPerQuestion = 64;

/** Whether every byte from `position` to the end is zero, as a download's padding is. */
bool onlyZerosFrom (juce::InputStream& in, juce::int64 position)
{
    if (! in.setPosition (position))
        return false;
    std::array<char, 4096> piece {};
    for (;;)
    {
        const int got = in.read (piece.data(), (int) piece.size());
        if (got <= 0)
            return in.isExhausted();
        for (int i = 0; i < got; ++i)
            if (piece[(size_t) i] != 0)
                return false;
    }
}

CompressedHeader walkOgg (juce::InputStream& in, const nam::StopQuestion& stop)
{
    CompressedHeader header;
    header.format = CompressedHeader::Format::oggVorbis;
    header.verdict = Verdict::unreadable;
    const auto fileBytes = in.getTotalLength();
    in.setPosition (0);

    OggPage first;
    // The identification packet: its type (1), "vorbis", the version (4 bytes), the channels (1), the rate (4).
    constexpr int identificationBytes = 16;
    std::array<juce::uint8, identificationBytes> identification {};
    if (! first.readFrom (in) || (first.flags & OggPage::firstPage) == 0 || first.bodyBytes < identificationBytes
        || in.read (identification.data(), identificationBytes) != identificationBytes)
        return header;
    if (std::memcmp (identification.data(), "OpusHead", 8) == 0)
    {
        header.verdict = Verdict::opus;
        return header;
    }
    if (std::memcmp (identification.data(), "\x01vorbis", 7) != 0)
        return header;
    header.channels = identification[11];
    header.sampleRate = (double) ((juce::uint32) identification[12] | ((juce::uint32) identification[13] << 8)
                                  | ((juce::uint32) identification[14] << 16) | ((juce::uint32) identification[15] << 24));

    // Every byte must belong to a page: a decoder looks past bytes that are none for more streams.
    OggPage page = first;
    auto body = in.getPosition() - identificationBytes;
    for (int pages = 0;; ++pages)
    {
        if (pages % pagesPerQuestion == 0 && stop.stopRequested())
        {
            header.verdict = Verdict::stopped;
            return header;
        }
        if (pages == CompressedHeader::maxOggPages)
            return header;
        if (pages > 0 && ((page.flags & OggPage::firstPage) != 0 || page.serial != first.serial))
        {
            header.verdict = Verdict::chained;
            return header;
        }
        const auto next = body + page.bodyBytes;
        // A page the file ends inside is one no decoder reads: the sound ends with the page before it.
        if (next > fileBytes)
            break;
        // -1: no packet ends on this page.
        if (page.granule > 0)
            header.frames = page.granule;
        if (next == fileBytes)
            break;
        if (! in.setPosition (next) || ! page.readFrom (in))
        {
            // A file cut inside its last page's header ends as one cut inside its body does; anything else there
            // may hide the start of another stream, which a decoder would find.
            if ((fileBytes - next < OggPage::fixedBytes + 255 && startsAsAPage (in, next)) || onlyZerosFrom (in, next))
                break;
            return header;
        }
        body = in.getPosition();
    }
    switch (VorbisSetup::walk (in))
    {
        case VorbisSetup::Verdict::fits: header.verdict = Verdict::readable; break;
        case VorbisSetup::Verdict::tooMuchWork: header.verdict = Verdict::tooMuchWork; break;
        case VorbisSetup::Verdict::unreadable: break;
    }
    return header;
}

/** The bytes an ID3v2 tag at the stream's position takes (its header, its body and its footer), or 0 for none. */
juce::int64 id3TagBytes (juce::InputStream& in)
{
    constexpr int tagHeaderBytes = 10;
    constexpr juce::uint8 footerFlag = 0x10;
    std::array<juce::uint8, tagHeaderBytes> tag {};
    if (in.read (tag.data(), tagHeaderBytes) != tagHeaderBytes || std::memcmp (tag.data(), "ID3", 3) != 0)
        return 0;
    // The body's size: four bytes of seven bits each, the eighth always clear.
    juce::int64 body = 0;
    for (int i = 6; i < 10; ++i)
    {
        if ((tag[(size_t) i] & 0x80) != 0)
            return 0;
        body = (body << 7) | tag[(size_t) i];
    }
    return tagHeaderBytes + body + ((tag[5] & footerFlag) != 0 ? tagHeaderBytes : 0);
}
} // namespace

CompressedHeader CompressedHeader::read (juce::InputStream& in, const nam::StopQuestion& stop)
{
    in.setPosition (0);
    const auto start = id3TagBytes (in);
    in.setPosition (start);
    std::array<juce::uint8, flacHeadBytes> head {};
    const int got = in.read (head.data(), flacHeadBytes);
    if (start == 0 && got >= 4 && std::memcmp (head.data(), "OggS", 4) == 0)
        return walkOgg (in, stop);
    if (got >= 4 && std::memcmp (head.data(), "fLaC", 4) == 0)
    {
        CompressedHeader header;
        header.verdict = Verdict::unreadable;
        if (got == flacHeadBytes)
            header = readFlac (head);
        header.streamStart = start;
        return header;
    }
    return {};
}
} // namespace rig::bounded
