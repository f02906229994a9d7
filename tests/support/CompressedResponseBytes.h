#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

/**
    FLAC and Ogg Vorbis files as JUCE's writers write them, and the ones once found to cost their decoders' openings
    far more than their size. Shared by the response reader's tests, the hostile-file table and the readers' fuzzers.
*/
namespace testing_support::compressedBytes
{
using Bytes = juce::MemoryBlock;

/** `frames` frames of a 440 Hz tone of peak `level` that decays by `decay` a sample, as JUCE's writer of the format
    writes them at 48 kHz in 16 bits. */
inline Bytes writtenBy (juce::AudioFormat&& format, int channels, int frames, float level = 0.5f, float decay = 0.001f)
{
    juce::AudioBuffer<float> response (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            response.setSample (ch, i, level * std::sin (0.0576f * (float) i) * std::exp (-decay * (float) i));
    Bytes file;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (file, false), 48000.0, (unsigned) channels, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (response, 0, frames);
    }
    return file;
}

/** A short mono 16-bit FLAC file whose stream information is then made to declare `rate` and `frames` (0: a length
    its encoder did not know). */
inline Bytes flacDeclaring (std::uint32_t rate, std::uint64_t frames)
{
    juce::AudioBuffer<float> response (1, 100);
    response.clear();
    response.setSample (0, 0, 0.5f);
    Bytes file;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::FlacAudioFormat().createWriterFor (new juce::MemoryOutputStream (file, false), 48000.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples());
    }
    // "fLaC", the header of the stream information, its block and frame sizes; then 64 bits: the rate (20), the
    // channels less one (3), the bits less one (5) and the frames (36).
    constexpr int packedAt = 4 + 4 + 10;
    const std::uint64_t packed = ((std::uint64_t) rate << 44) | ((std::uint64_t) 15 << 36) | (frames & 0xFFFFFFFFFull);
    for (int i = 0; i < 8; ++i)
        static_cast<std::uint8_t*> (file.getData())[packedAt + i] = (std::uint8_t) (packed >> (56 - 8 * i));
    return file;
}

/** A FLAC file of its stream information alone, marked as the last of its metadata: it ends before any frame. */
inline Bytes flacWithoutFrames()
{
    auto file = flacDeclaring (48000, 100);
    constexpr std::size_t headerBytes = 4 + 4 + 34;
    file.setSize (headerBytes);
    static_cast<std::uint8_t*> (file.getData())[4] |= 0x80;
    return file;
}

/** The checksum of an Ogg page: CRC-32 of polynomial 0x04C11DB7, unreflected, over the page with its own field 0. */
inline std::uint32_t oggChecksum (const std::uint8_t* page, std::size_t size)
{
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        crc ^= (std::uint32_t) page[i] << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

/** The Ogg Vorbis file `file` whose identification says `rate`: libvorbis encodes at most 192 kHz, while the
    decoder reads any rate the identification gives, as the sound of a recorder at 384 kHz does. */
inline Bytes withVorbisRate (Bytes file, std::uint32_t rate)
{
    auto* bytes = static_cast<std::uint8_t*> (file.getData());
    // The first page's header and its one lacing byte, then the packet's type, "vorbis", version and channels.
    constexpr std::size_t pageHeader = 28, rateAt = pageHeader + 12;
    for (int b = 0; b < 4; ++b)
        bytes[rateAt + (std::size_t) b] = (std::uint8_t) (rate >> (8 * b));
    const auto pageBytes = pageHeader + bytes[27];
    for (int b = 0; b < 4; ++b)
        bytes[22 + b] = 0;
    const auto crc = oggChecksum (bytes, pageBytes);
    for (int b = 0; b < 4; ++b)
        bytes[22 + (std::size_t) b] = (std::uint8_t) (crc >> (8 * b));
    return file;
}

/** The Ogg file `file` with `offset` added to the position of every page after its headers' (and its checksums
    made again), as a stretch cut out of a longer stream starts: its first sample's position is `offset`. */
inline Bytes withGranulesFrom (Bytes file, std::int64_t offset)
{
    auto* bytes = static_cast<std::uint8_t*> (file.getData());
    for (std::size_t page = 0; page + 27 <= file.getSize();)
    {
        const int segments = bytes[page + 26];
        std::size_t size = 27 + (std::size_t) segments;
        for (int s = 0; s < segments; ++s)
            size += bytes[page + 27 + (std::size_t) s];
        std::int64_t granule = 0;
        for (int b = 7; b >= 0; --b)
            granule = (granule << 8) | bytes[page + 6 + (std::size_t) b];
        if (granule > 0)
        {
            granule += offset;
            for (int b = 0; b < 8; ++b)
                bytes[page + 6 + (std::size_t) b] = (std::uint8_t) ((std::uint64_t) granule >> (8 * b));
            for (int b = 0; b < 4; ++b)
                bytes[page + 22 + (std::size_t) b] = 0;
            const auto crc = oggChecksum (bytes + page, size);
            for (int b = 0; b < 4; ++b)
                bytes[page + 22 + (std::size_t) b] = (std::uint8_t) (crc >> (8 * b));
        }
        page += size;
    }
    return file;
}

/** `links` short Ogg Vorbis streams one after the other, each with a serial number of its own as a chain's links
    have: a decoder's opening walks every one of them. */
inline Bytes chainedOgg (int links)
{
    const auto link = writtenBy (juce::OggVorbisAudioFormat(), 1, 2000);
    juce::MemoryOutputStream out;
    for (int i = 0; i < links; ++i)
    {
        Bytes copy (link);
        auto* bytes = static_cast<std::uint8_t*> (copy.getData());
        for (std::size_t page = 0; page + 27 <= copy.getSize();)
        {
            const int segments = bytes[page + 26];
            std::size_t size = 27 + (std::size_t) segments;
            for (int s = 0; s < segments; ++s)
                size += bytes[page + 27 + (std::size_t) s];
            for (int b = 0; b < 4; ++b)
            {
                bytes[page + 14 + (std::size_t) b] = (std::uint8_t) ((std::uint32_t) (i + 1) >> (8 * b));
                bytes[page + 22 + (std::size_t) b] = 0;
            }
            const auto crc = oggChecksum (bytes + page, size);
            for (int b = 0; b < 4; ++b)
                bytes[page + 22 + (std::size_t) b] = (std::uint8_t) (crc >> (8 * b));
            page += size;
        }
        out << copy;
    }
    return out.getMemoryBlock();
}

/** Bits packed as Vorbis packs them: each value's lowest bit first, into each byte from its lowest bit up. */
class VorbisBits
{
public:
    /** `bits` of `value`, lowest first; past its 32, zeros (a run of zero values in one call). */
    VorbisBits& put (std::uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++count)
        {
            if (count % 8 == 0)
                bytes.push_back (0);
            if (i < 32 && ((value >> i) & 1u) != 0)
                bytes.back() |= (std::uint8_t) (1u << (count % 8));
        }
        return *this;
    }
    VorbisBits& text (const char* characters)
    {
        for (; *characters != 0; ++characters)
            put ((std::uint8_t) *characters, 8);
        return *this;
    }
    std::vector<std::uint8_t> bytes;

private:
    int count = 0;
};

/** Ogg pages of the packets given, a page for each list (continued on as many pages as its 255 segments a page
    take), all of one stream; `granules` the lists' positions. */
inline Bytes oggPages (const std::vector<std::vector<std::vector<std::uint8_t>>>& pages, const std::vector<std::int64_t>& granules)
{
    juce::MemoryOutputStream out;
    std::uint32_t sequence = 0;
    bool continued = false;
    for (std::size_t p = 0; p < pages.size(); ++p)
    {
        std::vector<std::uint8_t> lacing, body;
        for (const auto& packet : pages[p])
        {
            for (std::size_t left = packet.size();; left -= 255)
            {
                lacing.push_back ((std::uint8_t) std::min<std::size_t> (left, 255));
                if (left < 255)
                    break;
            }
            body.insert (body.end(), packet.begin(), packet.end());
        }
        std::size_t bodyAt = 0;
        for (std::size_t first = 0; first == 0 || first < lacing.size(); first += 255, ++sequence)
        {
            const auto segments = std::min<std::size_t> (255, lacing.size() - first);
            const bool last = p + 1 == pages.size() && first + segments == lacing.size();
            std::vector<std::uint8_t> page { 'O', 'g', 'g', 'S', 0 };
            page.push_back ((std::uint8_t) ((continued ? 0x01 : 0) | (sequence == 0 ? 0x02 : 0) | (last ? 0x04 : 0)));
            for (int b = 0; b < 8; ++b)
                page.push_back ((std::uint8_t) ((std::uint64_t) granules[p] >> (8 * b)));
            for (const std::uint8_t field : { 0x5E, 0xED, 0x00, 0x00 }) // the stream's serial number
                page.push_back (field);
            for (int b = 0; b < 4; ++b)
                page.push_back ((std::uint8_t) (sequence >> (8 * b)));
            page.insert (page.end(), 4, 0);
            page.push_back ((std::uint8_t) segments);
            std::size_t bodyBytes = 0;
            for (std::size_t s = first; s < first + segments; ++s)
            {
                page.push_back (lacing[s]);
                bodyBytes += lacing[s];
            }
            page.insert (page.end(), body.begin() + (std::ptrdiff_t) bodyAt, body.begin() + (std::ptrdiff_t) (bodyAt + bodyBytes));
            bodyAt += bodyBytes;
            continued = segments > 0 && lacing[first + segments - 1] == 255;
            const auto crc = oggChecksum (page.data(), page.size());
            for (int b = 0; b < 4; ++b)
                page[22 + (std::size_t) b] = (std::uint8_t) (crc >> (8 * b));
            out.write (page.data(), page.size());
        }
    }
    return out.getMemoryBlock();
}

/**
    A mono Ogg Vorbis file at 48 kHz whose setup holds `books` codebooks, each as `book` writes it. With `wholeSetup`
    the setup goes on to a floor, a residue, a mapping and a mode, so that a decoder takes it and builds its tables
    at the first read; without, it ends after the books, which a decoder has then unpacked before it refuses the
    setup. The floor is one of type 1 with no partitions, or with `floorsOfType0` above 0 that many of type 0, each
    of the largest order and Bark map (255 and 65535) on the first book. A page of two empty audio packets follows,
    so that the file declares 128 frames.
*/
template <typename Book>
Bytes oggOfCodebooks (int books, Book&& book, bool wholeSetup, int floorsOfType0 = 0)
{
    VorbisBits identification;
    identification.put (1, 8).text ("vorbis").put (0, 32).put (1, 8).put (48000, 32).put (0, 32).put (0, 32).put (0, 32)
        .put (8, 4).put (11, 4).put (1, 1); // blocks of 256 and 2048 samples, then the framing bit
    VorbisBits comment;
    comment.put (3, 8).text ("vorbis").put (0, 32).put (0, 32).put (1, 1);
    VorbisBits setup;
    setup.put (5, 8).text ("vorbis").put ((std::uint32_t) books - 1, 8);
    for (int b = 0; b < books; ++b)
        book (setup);
    if (wholeSetup)
    {
        setup.put (0, 6).put (0, 16);                                          // one time slot, unused
        if (floorsOfType0 == 0)
            setup.put (0, 6).put (1, 16).put (0, 5).put (0, 2).put (0, 4);     // a floor of type 1, no partitions
        else
            setup.put ((std::uint32_t) floorsOfType0 - 1, 6);
        for (int f = 0; f < floorsOfType0; ++f) // type, order, rate, Bark map, amplitude bits and offset, one book: 0
            setup.put (0, 16).put (255, 8).put (48000, 16).put (65535, 16).put (6, 6).put (0, 8).put (0, 4).put (0, 8);
        setup.put (0, 6).put (0, 16).put (0, 24).put (0, 24).put (0, 24).put (0, 6).put (0, 8).put (0, 3).put (0, 1); // a residue
        setup.put (0, 6).put (0, 16).put (0, 1).put (0, 1).put (0, 2).put (0, 8).put (0, 8).put (0, 8); // a mapping
        setup.put (0, 6).put (0, 1).put (0, 16).put (0, 16).put (0, 8);        // a mode of short blocks
        setup.put (1, 1);
    }
    // Two packets of short blocks: the first gives no samples, the second 128, which the page's position says.
    return oggPages ({ { identification.bytes }, { comment.bytes, setup.bytes }, { { 0 }, { 0 } } }, { 0, 0, 128 });
}

/**
    `oggOfCodebooks` of ordered codebooks of 2^`entryBits` - 1 entries each, every entry of the same length: a few
    bytes a book, whatever its size. Each book has `dimensions`, and with `lookupOneValues` at 0 or more a lookup of
    type 1 of that many one-bit values.
*/
inline Bytes oggOfOrderedCodebooks (int books, int entryBits, bool wholeSetup, int dimensions = 1, int lookupOneValues = -1,
                                    int floorsOfType0 = 0)
{
    const std::uint32_t entries = (1u << entryBits) - 1;
    return oggOfCodebooks (books, [&] (VorbisBits& setup) {
        setup.put (0x564342, 24).put ((std::uint32_t) dimensions, 16).put (entries, 24) // sync, dimensions, entries
            .put (1, 1).put ((std::uint32_t) entryBits - 1, 5).put (entries, entryBits); // ordered: every entry this long
        if (lookupOneValues < 0)
            setup.put (0, 4);
        else // the minimum and the delta, values of one bit, not a sequence, then the values
            setup.put (1, 4).put (0, 32).put (0, 32).put (0, 4).put (0, 1).put (0, lookupOneValues);
    }, wholeSetup, floorsOfType0);
}

/** `oggOfCodebooks` of whole setups of unordered, dense codebooks of `entries` entries each: five bits an entry,
    which a header walk reads one by one. */
inline Bytes oggOfUnorderedCodebooks (int books, std::uint32_t entries)
{
    return oggOfCodebooks (books, [&] (VorbisBits& setup) {
        setup.put (0x564342, 24).put (1, 16).put (entries, 24).put (0, 1).put (0, 1); // one dimension, unordered, dense
        for (std::uint32_t e = 0; e < entries; ++e)
            setup.put (4, 5); // each entry five bits long
        setup.put (0, 4);
    }, true);
}

/** A FLAC file as JUCE writes it, of `frames` frames of noise in two channels at 48 kHz, with a picture block of
    `pictureBytes` zero bytes (at most 2^24 - 1) after its stream information. */
inline Bytes flacWithPicture (int frames, std::uint32_t pictureBytes)
{
    juce::AudioBuffer<float> noise (2, frames);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            noise.setSample (ch, i, 0.5f * (random.nextFloat() - 0.5f));
    Bytes written;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::FlacAudioFormat().createWriterFor (new juce::MemoryOutputStream (written, false), 48000.0, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (noise, 0, frames);
    }
    if (pictureBytes == 0)
        return written;
    auto* bytes = static_cast<std::uint8_t*> (written.getData());
    constexpr std::size_t afterStreamInfo = 4 + 4 + 34;
    const bool streamInfoLast = (bytes[4] & 0x80) != 0;
    bytes[4] &= 0x7F;
    juce::MemoryOutputStream out;
    out.write (bytes, afterStreamInfo);
    constexpr std::uint8_t pictureType = 6;
    out.writeByte ((char) (pictureType | (streamInfoLast ? 0x80 : 0)));
    for (int shift = 16; shift >= 0; shift -= 8)
        out.writeByte ((char) (pictureBytes >> shift));
    out.writeRepeatedByte (0, pictureBytes);
    out.write (bytes + afterStreamInfo, written.getSize() - afterStreamInfo);
    return out.getMemoryBlock();
}

/** A FLAC file as `flacWithPicture` writes it, with no picture, whose stream information then says its length is
    unknown (0): its frames decode. */
inline Bytes flacOfUnknownLength (int frames)
{
    auto file = flacWithPicture (frames, 0);
    auto* bytes = static_cast<std::uint8_t*> (file.getData());
    // The low 36 bits of the eight bytes after the block and frame sizes: the count of frames.
    constexpr int lengthAt = 4 + 4 + 10 + 3;
    bytes[lengthAt] &= 0xF0;
    for (int i = lengthAt + 1; i < lengthAt + 5; ++i)
        bytes[i] = 0;
    return file;
}

/** An ID3v2.4 tag of `bodyBytes` bytes, as a download puts before the audio. */
inline Bytes id3Tag (std::uint32_t bodyBytes)
{
    juce::MemoryOutputStream out;
    out.write ("ID3\x04\x00\x00", 6);
    for (int shift = 21; shift >= 0; shift -= 7)
        out.writeByte ((char) ((bodyBytes >> shift) & 0x7F));
    out.writeRepeatedByte (0, bodyBytes);
    return out.getMemoryBlock();
}

/** The first page of an Ogg Opus stream: its identification header alone. */
inline Bytes oggOpusStart()
{
    VorbisBits head;
    head.text ("OpusHead").put (1, 8).put (2, 8).put (312, 16).put (48000, 32).put (0, 16).put (0, 8);
    return oggPages ({ { head.bytes }, { { 0 } } }, { 0, 960 });
}
} // namespace testing_support::compressedBytes
