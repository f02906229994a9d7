#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

/**
    The bytes of WAV (RIFF, RF64) and AIFF/AIFF-C files, built chunk by chunk so that a test can declare anything a
    file may declare, and the hostile response files once found to cost a reader far more than their size. Shared by
    the reader's own tests, the hostile-file table and the reader's fuzzer (its seeds).
*/
namespace testing_support::responseBytes
{
using Bytes = juce::MemoryBlock;

/** A chunk: its code, its size as declared (its body's size unless given) and its body, padded to an even length. */
inline Bytes chunk (const char* code, const Bytes& body, bool bigEndian = false, std::optional<std::uint32_t> declared = {})
{
    juce::MemoryOutputStream out;
    out.write (code, 4);
    const auto size = (int) declared.value_or ((std::uint32_t) body.getSize());
    bigEndian ? out.writeIntBigEndian (size) : out.writeInt (size);
    out << body;
    if ((body.getSize() & 1) != 0)
        out.writeByte (0);
    return out.getMemoryBlock();
}

inline Bytes joined (std::initializer_list<Bytes> parts)
{
    juce::MemoryOutputStream out;
    for (const auto& part : parts)
        out << part;
    return out.getMemoryBlock();
}

inline Bytes riff (const Bytes& chunks)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (4 + chunks.getSize()));
    out.write ("WAVE", 4);
    out << chunks;
    return out.getMemoryBlock();
}

/** An RF64 file: its own size is a placeholder, its "ds64" chunk (which the caller puts first) gives the sizes;
    the file's own among them is filled in here. */
inline Bytes rf64 (const Bytes& chunks)
{
    juce::MemoryOutputStream out;
    out.write ("RF64", 4);
    out.writeInt (-1);
    out.write ("WAVE", 4);
    out << chunks;
    auto file = out.getMemoryBlock();
    constexpr std::size_t fileSizeAt = 20; // in the first chunk's body
    if (file.getSize() >= fileSizeAt + 8 && std::memcmp (file.begin() + 12, "ds64", 4) == 0)
    {
        const auto riffBytes = juce::ByteOrder::swapIfBigEndian ((juce::uint64) file.getSize() - 8);
        file.copyFrom (&riffBytes, (int) fileSizeAt, sizeof (riffBytes));
    }
    return file;
}

inline Bytes form (bool aifc, const Bytes& chunks)
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian ((int) (4 + chunks.getSize()));
    out.write (aifc ? "AIFC" : "AIFF", 4);
    out << chunks;
    return out.getMemoryBlock();
}

/** A plain "fmt " body: format 1 (integers) or 3 (floats). */
inline Bytes waveFormat (int tag, int channels, std::uint32_t rate, int bits)
{
    juce::MemoryOutputStream out;
    const int frameBytes = channels * ((bits + 7) / 8);
    out.writeShort ((short) tag);
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) (rate * (std::uint32_t) frameBytes));
    out.writeShort ((short) frameBytes);
    out.writeShort ((short) bits);
    return out.getMemoryBlock();
}

/** A WAVE_FORMAT_EXTENSIBLE "fmt " body whose sub-format GUID starts with `subFormat` (1 integers, 3 floats). */
inline Bytes extensibleFormat (int channels, std::uint32_t rate, int bits, std::uint32_t subFormat)
{
    juce::MemoryOutputStream out;
    out << waveFormat (0xFFFE, channels, rate, bits);
    out.writeShort (22);
    out.writeShort ((short) bits);
    out.writeInt (channels == 1 ? 4 : 3);
    out.writeInt ((int) subFormat);
    const std::uint8_t tail[] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
    out.write (tail, sizeof (tail));
    return out.getMemoryBlock();
}

/** A "ds64" body giving the samples' size. */
inline Bytes ds64 (std::uint64_t dataBytes)
{
    juce::MemoryOutputStream out;
    out.writeInt64 (0); // the file's size, filled in by `rf64`
    out.writeInt64 ((juce::int64) dataBytes);
    out.writeInt64 (0); // the frames
    out.writeInt (0);   // no table
    return out.getMemoryBlock();
}

/** An 80-bit extended float, as AIFF gives its rate. */
inline Bytes extended (double value)
{
    juce::MemoryOutputStream out;
    int exponent = 0;
    const double mantissa = std::frexp (std::abs (value), &exponent); // |value| = mantissa x 2^exponent, 0.5 <= mantissa < 1
    const int sign = value < 0.0 ? 0x8000 : 0;
    out.writeShortBigEndian ((short) (sign | (value == 0.0 ? 0 : exponent - 1 + 16383)));
    out.writeInt64BigEndian ((juce::int64) (std::uint64_t) std::ldexp (mantissa, 64));
    return out.getMemoryBlock();
}

/** A "COMM" body; an AIFF-C one when `compression` is given. */
inline Bytes aiffFormat (int channels, std::uint32_t frames, int bits, double rate, const char* compression = nullptr)
{
    juce::MemoryOutputStream out;
    out.writeShortBigEndian ((short) channels);
    out.writeIntBigEndian ((int) frames);
    out.writeShortBigEndian ((short) bits);
    out << extended (rate);
    if (compression != nullptr)
    {
        out.write (compression, 4);
        out.writeByte (0); // an empty name, padded
        out.writeByte (0);
    }
    return out.getMemoryBlock();
}

/** An "SSND" body: the offset and block size, then the samples. */
inline Bytes soundData (const Bytes& samples)
{
    juce::MemoryOutputStream out;
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    out << samples;
    return out.getMemoryBlock();
}

inline Bytes filled (std::size_t size, std::uint8_t value)
{
    Bytes bytes (size);
    bytes.fillWith (value);
    return bytes;
}

/** 64 frames of 16-bit samples, a ramp, in either byte order. */
inline Bytes ramp16 (int channels, bool bigEndian)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < 64 * channels; ++i)
        bigEndian ? out.writeShortBigEndian ((short) (i * 300 - 9000)) : out.writeShort ((short) (i * 300 - 9000));
    return out.getMemoryBlock();
}

//==============================================================================
// Files that once cost a reader far more than their size.

/** Stereo AIFF of 24,000 bits a sample, 2 frames, and 12,000 bytes of them: JUCE's reader read 0 frames a pass,
    for ever. */
inline Bytes aiffOf24000Bits()
{
    return form (false, joined ({ chunk ("COMM", aiffFormat (2, 2, 24000, 48000.0), true),
                                  chunk ("SSND", soundData (filled (12000, 0x11)), true) }));
}

/** A good 16-bit mono WAV followed by a LIST "adtl" of `records` `labl` records each declaring 0xFFFFFFFF bytes,
    and a 1 MB JUNK chunk: JUCE's reader read the rest of the file for each record. */
inline Bytes wavWithRereadingLabels (int records)
{
    juce::MemoryOutputStream labels;
    labels.write ("adtl", 4);
    for (int i = 0; i < records; ++i)
    {
        labels.write ("labl", 4);
        labels.writeInt (-1);
    }
    return riff (joined ({ chunk ("fmt ", waveFormat (1, 1, 48000, 16)), chunk ("data", ramp16 (1, false)),
                           chunk ("LIST", labels.getMemoryBlock()), chunk ("JUNK", filled (1 << 20, 0x41)) }));
}

/** An RF64 file of 132 bytes with two "ds64" chunks: the first declares 10 s of stereo at 384 kHz (15,360,000
    bytes), the second the 16 bytes there are. The old size check read the last, JUCE the first. */
inline Bytes rf64WithTwoSizes()
{
    return rf64 (joined ({ chunk ("ds64", ds64 (15360000)), chunk ("ds64", ds64 (16)),
                           chunk ("fmt ", waveFormat (1, 2, 384000, 16)), chunk ("data", filled (16, 0), false, 0xFFFFFFFFu) }));
}

/** An RF64 file whose "ds64" declares its samples' size as -1. The "data" chunk's own size (16) leads JUCE to an
    "smpl" chunk declaring 0xFFFFFFF0 bytes, hidden from the old check inside a JUNK chunk it took for the next. */
inline Bytes rf64WithUnknownDataSize()
{
    juce::MemoryOutputStream hiding;
    hiding.write ("JUNK", 4);
    hiding.writeInt (24);
    hiding.writeInt64 (0);
    hiding.write ("smpl", 4);
    hiding.writeInt ((int) 0xFFFFFFF0u);
    hiding.writeInt64 (0);
    return rf64 (joined ({ chunk ("ds64", ds64 (~std::uint64_t (0))), chunk ("fmt ", waveFormat (1, 1, 48000, 16)),
                           chunk ("data", hiding.getMemoryBlock(), false, 16) }));
}

/** A good 16-bit mono AIFF with "MARK" and "COMT" chunks of 2 bytes each declaring 65,535 entries, then 1 MB
    that JUCE's reader read as their entries. */
inline Bytes aiffWithMarkerCounts()
{
    const Bytes count ("\xFF\xFF", 2);
    return form (false, joined ({ chunk ("COMM", aiffFormat (1, 64, 16, 48000.0), true),
                                  chunk ("SSND", soundData (ramp16 (1, true)), true), chunk ("MARK", count, true),
                                  chunk ("COMT", count, true), chunk ("APPL", filled (1 << 20, 0xFF), true) }));
}
} // namespace testing_support::responseBytes
