#include "rig/bounded/AudioChunks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace rig::bounded
{
namespace
{
constexpr juce::int64 chunkHeaderBytes = 8; // a four-character code and a 32-bit size
constexpr juce::int64 containerHeaderBytes = 12; // "RIFF" or "FORM", its size, and the form's code

using Code = std::array<char, 4>;

Code readCode (juce::InputStream& in)
{
    Code code {};
    if (in.read (code.data(), 4) != 4)
        code.fill (0);
    return code;
}

bool is (const Code& code, const char* name)
{
    return std::memcmp (code.data(), name, 4) == 0;
}

juce::uint32 readSize (juce::InputStream& in, bool bigEndian)
{
    return (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
}

/** How many bytes an integer sample of `bits` takes, left-justified; 0 for a width no response is in. */
int integerBytes (int bits)
{
    return bits >= 8 && bits <= 32 ? (bits + 7) / 8 : 0;
}

/** A WAVE_FORMAT_EXTENSIBLE sub-format: its first four bytes name the format within a GUID whose remaining
    twelve are fixed. JUCE also read Ambisonic B-format's PCM GUID as PCM, so files of it that loaded still do. */
enum class SubFormat
{
    unknown,
    pcm,
    floatingPoint
};

SubFormat readSubFormat (juce::InputStream& in)
{
    static constexpr juce::uint8 standardTail[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
    static constexpr juce::uint8 ambisonicTail[12] = { 0x21, 0x07, 0xD3, 0x11, 0x86, 0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00 };
    const auto format = (juce::uint32) in.readInt();
    juce::uint8 tail[12] {};
    if (in.read (tail, 12) != 12)
        return SubFormat::unknown;
    if (std::memcmp (tail, standardTail, 12) == 0)
        return format == 1 ? SubFormat::pcm : format == 3 ? SubFormat::floatingPoint : SubFormat::unknown;
    return format == 1 && std::memcmp (tail, ambisonicTail, 12) == 0 ? SubFormat::pcm : SubFormat::unknown;
}

/** Whether samples of this encoding are read: a format otherwise readable is told apart by its encoding. */
AudioChunks::Verdict encodingRead (bool read)
{
    return read ? AudioChunks::Verdict::readable : AudioChunks::Verdict::unsupportedEncoding;
}

/** Reads a "fmt " chunk of `size` bytes into the layout. */
AudioChunks::Verdict readWaveFormat (juce::InputStream& in, juce::uint32 size, SampleLayout& layout)
{
    constexpr juce::uint32 plainBytes = 16, extensibleBytes = 40;
    if (size < plainBytes)
        return AudioChunks::Verdict::unreadable;
    auto tag = (juce::uint16) in.readShort();
    layout.channels = (juce::uint16) in.readShort();
    layout.sampleRate = (double) (juce::uint32) in.readInt();
    in.skipNextBytes (6); // bytes a second and a frame's size: both follow from the rest, and JUCE ignored them
    const int bits = (juce::uint16) in.readShort();

    auto subFormat = tag == 1 ? SubFormat::pcm : tag == 3 ? SubFormat::floatingPoint : SubFormat::unknown;
    if (tag == 0xFFFE && size >= extensibleBytes)
    {
        in.skipNextBytes (8); // the extension's size, the valid bits (within the container) and the speakers
        subFormat = readSubFormat (in);
    }
    layout.bigEndian = false;
    if (subFormat == SubFormat::pcm)
    {
        layout.bytesPerSample = integerBytes (bits);
        layout.encoding = layout.bytesPerSample == 1 ? SampleLayout::Encoding::unsignedInt : SampleLayout::Encoding::signedInt;
        return encodingRead (layout.bytesPerSample > 0);
    }
    layout.bytesPerSample = bits / 8;
    layout.encoding = SampleLayout::Encoding::floatingPoint;
    return encodingRead (subFormat == SubFormat::floatingPoint && (bits == 32 || bits == 64));
}

/** An AIFF rate: an 80-bit extended float (sign, 15-bit exponent, 64-bit mantissa with its integer bit). A
    negative one reads as 0, which no file may have. */
double readExtended (juce::InputStream& in)
{
    const int signAndExponent = (juce::uint16) in.readShortBigEndian();
    const auto mantissa = (juce::uint64) in.readInt64BigEndian();
    if ((signAndExponent & 0x8000) != 0)
        return 0.0;
    return std::ldexp ((double) mantissa, (signAndExponent & 0x7FFF) - 16383 - 63);
}

/** Reads a "COMM" chunk of `size` bytes into the layout. */
AudioChunks::Verdict readAiffFormat (juce::InputStream& in, juce::uint32 size, bool aifc, SampleLayout& layout)
{
    constexpr juce::uint32 plainBytes = 18, compressedBytes = 22;
    if (size < plainBytes)
        return AudioChunks::Verdict::unreadable;
    layout.channels = (juce::uint16) in.readShortBigEndian();
    layout.frames = (juce::uint32) in.readIntBigEndian();
    const int bits = (juce::uint16) in.readShortBigEndian();
    layout.sampleRate = readExtended (in);

    // A plain AIFF file's samples are big-endian integers, as an AIFF-C file's named "NONE" or "twos" are; "raw "
    // names offset-binary integers, and "in16", "in24" and "in32" integers of that width whatever the bits say.
    Code compression { 'N', 'O', 'N', 'E' };
    if (aifc && size >= compressedBytes)
        compression = readCode (in);
    layout.bigEndian = ! is (compression, "sowt");
    if (is (compression, "NONE") || is (compression, "twos") || is (compression, "sowt") || is (compression, "raw "))
    {
        layout.encoding = is (compression, "raw ") ? SampleLayout::Encoding::unsignedInt : SampleLayout::Encoding::signedInt;
        layout.bytesPerSample = integerBytes (bits);
        return encodingRead (layout.bytesPerSample > 0);
    }
    for (const auto& [name, width] : { std::pair { "in16", 2 }, std::pair { "in24", 3 }, std::pair { "in32", 4 } })
        if (is (compression, name))
        {
            layout.encoding = SampleLayout::Encoding::signedInt;
            layout.bytesPerSample = width;
            return AudioChunks::Verdict::readable;
        }
    layout.encoding = SampleLayout::Encoding::floatingPoint;
    layout.bytesPerSample = bits / 8;
    return encodingRead (((is (compression, "fl32") || is (compression, "FL32")) && bits == 32)
                         || ((is (compression, "fl64") || is (compression, "FL64")) && bits == 64));
}
} // namespace

AudioChunks::AudioChunks (juce::InputStream& in)
{
    const auto container = readCode (in);
    in.skipNextBytes (4);
    const auto form = readCode (in);
    if ((is (container, "RIFF") || is (container, "RF64")) && is (form, "WAVE"))
        result = walkWave (in, is (container, "RF64"));
    else if (is (container, "FORM") && (is (form, "AIFF") || is (form, "AIFC")))
        result = walkAiff (in, is (form, "AIFC"));
}

AudioChunks::Verdict AudioChunks::walkWave (juce::InputStream& in, bool rf64)
{
    const auto fileSize = in.getTotalLength();
    in.setPosition (4);
    const auto declaredEnd = chunkHeaderBytes + (juce::int64) readSize (in, false);
    // An RF64 file's own size is a placeholder: its chunks run to the end of the file.
    const auto end = rf64 ? fileSize : std::min (fileSize, declaredEnd);

    // RF64 gives the samples' size in a "ds64" chunk that comes first, whatever the "data" chunk's own size says.
    juce::uint64 rf64DataBytes = 0;
    auto position = containerHeaderBytes;
    if (rf64)
    {
        in.setPosition (position);
        const auto code = readCode (in);
        const auto size = readSize (in, false);
        constexpr juce::uint32 ds64Bytes = 28; // the file's size, the samples', their count and a table's length
        if (! is (code, "ds64") || size < ds64Bytes)
            return Verdict::unreadable;
        if (size > fileSize - position - chunkHeaderBytes)
            return Verdict::cutShort;
        in.skipNextBytes (8);
        rf64DataBytes = (juce::uint64) in.readInt64();
        position += chunkHeaderBytes + size + (size & 1);
    }

    bool haveFormat = false, haveData = false;
    juce::uint64 dataBytes = 0;
    for (int chunks = 0; position < end && position + chunkHeaderBytes <= fileSize; ++chunks)
    {
        if (chunks == maxChunks)
            return Verdict::unreadable;
        in.setPosition (position);
        const auto code = readCode (in);
        juce::uint64 size = readSize (in, false);
        const auto body = position + chunkHeaderBytes;
        if (rf64 && is (code, "data"))
            size = rf64DataBytes;
        if (size > (juce::uint64) (fileSize - body))
            return Verdict::cutShort;
        if (is (code, "fmt "))
        {
            if (haveFormat)
                return Verdict::unreadable;
            if (const auto format = readWaveFormat (in, (juce::uint32) size, samples); format != Verdict::readable)
                return format;
            haveFormat = true;
        }
        else if (is (code, "data"))
        {
            if (haveData)
                return Verdict::unreadable;
            haveData = true;
            samples.dataStart = body;
            dataBytes = size;
        }
        else if (rf64 && is (code, "ds64"))
        {
            return Verdict::unreadable;
        }
        position = body + (juce::int64) (size + (size & 1));
    }
    if (! haveFormat || ! haveData || samples.channels == 0)
        return Verdict::unreadable;
    samples.frames = (juce::int64) (dataBytes / (juce::uint64) samples.bytesPerFrame());
    return Verdict::readable;
}

AudioChunks::Verdict AudioChunks::walkAiff (juce::InputStream& in, bool aifc)
{
    const auto fileSize = in.getTotalLength();
    in.setPosition (4);
    const auto end = std::min (fileSize, chunkHeaderBytes + (juce::int64) readSize (in, true));

    bool haveFormat = false, haveSound = false;
    juce::int64 soundBytes = 0;
    auto position = containerHeaderBytes;
    for (int chunks = 0; position < end && position + chunkHeaderBytes <= fileSize; ++chunks)
    {
        if (chunks == maxChunks)
            return Verdict::unreadable;
        in.setPosition (position);
        const auto code = readCode (in);
        const auto size = (juce::int64) readSize (in, true);
        const auto body = position + chunkHeaderBytes;
        if (size > fileSize - body)
            return Verdict::cutShort;
        if (is (code, "COMM"))
        {
            if (haveFormat)
                return Verdict::unreadable;
            if (const auto format = readAiffFormat (in, (juce::uint32) size, aifc, samples); format != Verdict::readable)
                return format;
            haveFormat = true;
        }
        else if (is (code, "SSND"))
        {
            // The samples follow an offset and a block size, and start that offset further on.
            constexpr juce::int64 soundHeaderBytes = 8;
            if (haveSound || size < soundHeaderBytes)
                return Verdict::unreadable;
            haveSound = true;
            const auto offset = (juce::int64) (juce::uint32) in.readIntBigEndian();
            samples.dataStart = body + soundHeaderBytes + offset;
            soundBytes = size - soundHeaderBytes - offset;
        }
        position = body + size + (size & 1);
    }
    if (! haveFormat || ! haveSound || samples.channels == 0)
        return Verdict::unreadable;
    // The format chunk gives the count of frames; the sound chunk must hold them all.
    if (soundBytes < 0 || samples.frames > soundBytes / samples.bytesPerFrame())
        return Verdict::cutShort;
    return Verdict::readable;
}
} // namespace rig::bounded
