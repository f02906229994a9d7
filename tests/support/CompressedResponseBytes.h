#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <memory>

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
} // namespace testing_support::compressedBytes
