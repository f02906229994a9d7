/*
 * Reads a WAVE file in two stages: a walk over the chunk list that checks each size against the
 * RIFF bounds and notes where the samples lie, then one sequential read that turns them into
 * floats. The format chunk is validated as soon as it is met, and the sample vector is allocated
 * only after the data size has been matched against it, so its size is bounded by bytes the file
 * really has. One reader object serves one load and holds the open stream that its helpers share.
 * Faults in the file leave as std::runtime_error with the path in the message.
 */
#include "nam/wav.h"

#include "nam/validation.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

namespace nam::detail
{
namespace
{
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::array<unsigned char, 12> kSubFormatGuidTail { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                             0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };

// Builds the value from single bytes, low byte first, so the result depends on neither the host's
// byte order nor alignment. The bytes 0x44 0xAC give 0xAC44, which is 44100.
std::uint16_t read_u16 (const unsigned char* bytes)
{
    return static_cast<std::uint16_t> (bytes[0] | (bytes[1] << 8));
}

std::uint32_t read_u32 (const unsigned char* bytes)
{
    // Each byte is widened to unsigned before the shift: a byte of 0x80 or more, promoted to int
    // and shifted by 24, would run into the sign bit.
    return static_cast<std::uint32_t> (bytes[0]) | (static_cast<std::uint32_t> (bytes[1]) << 8)
           | (static_cast<std::uint32_t> (bytes[2]) << 16) | (static_cast<std::uint32_t> (bytes[3]) << 24);
}

// After read_format has returned, code is either PCM or float, the extensible code having been
// replaced by its subtype, and blockAlign is not zero, so read can divide by it.
struct Format
{
    std::uint32_t code = 0;
    int channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t blockAlign = 0;
    int bitsPerSample = 0;
};

class WavReader
{
public:
    explicit WavReader (const std::filesystem::path& path) : path (path) {}

    std::vector<float> read (double& sample_rate, int& channels)
    {
        // Opening a directory as a stream succeeds on some platforms, so it is refused first. The
        // error code overload does not throw; a path that does not exist counts as no directory
        // and fails at the open below.
        std::error_code ignored;
        if (std::filesystem::is_directory (path, ignored))
            fail ("cannot open file");
        // Opening at the end lets tellg give the file size without a separate seek.
        stream.open (path, std::ios::binary | std::ios::ate);
        if (stream.fail())
            fail ("cannot open file");
        const auto end = static_cast<std::streamoff> (stream.tellg());
        if (end < 0)
            fail ("cannot open file");
        const auto fileSize = static_cast<std::uint64_t> (end);

        if (fileSize < 12)
            fail ("missing RIFF/WAVE header");
        unsigned char header[12];
        read_at (0, header, sizeof (header));
        if (std::memcmp (header, "RIFF", 4) != 0 || std::memcmp (header + 8, "WAVE", 4) != 0)
            fail ("expected RIFF/WAVE");

        // 64-bit throughout: a RIFF size near 4 GiB plus the 8 header bytes must not wrap around.
        const std::uint64_t riffSize = read_u32 (header + 4);
        // The RIFF size does not count its own 8 header bytes but does count the 4 bytes of
        // "WAVE", hence the minimum of 4. Bytes after the RIFF end are tolerated and ignored.
        if (riffSize < 4 || riffSize + 8 > fileSize)
            fail ("invalid RIFF size");
        if (riffSize == 4)
            fail ("missing, empty, or incomplete sample data");
        const std::uint64_t riffEnd = riffSize + 8;

        Format format;
        bool haveFormat = false;
        bool haveData = false;
        std::uint64_t dataOffset = 0;
        std::uint64_t dataSize = 0;

        // position never passes riffEnd, because the bounds check below covers the padding too.
        // That keeps the unsigned subtractions from wrapping.
        for (std::uint64_t position = 12; position < riffEnd;)
        {
            if (riffEnd - position < 8)
                fail ("incomplete chunk header");
            unsigned char chunkHeader[8];
            read_at (position, chunkHeader, sizeof (chunkHeader));
            const std::uint64_t size = read_u32 (chunkHeader + 4);
            const std::uint64_t bodyStart = position + 8;
            // Chunks start at even offsets: a body of 5 bytes takes up 6. Only the step to the
            // next chunk uses the padded size; dataSize keeps the real one.
            const std::uint64_t paddedSize = size + (size & 1);
            if (paddedSize > riffEnd - bodyStart)
                fail ("chunk exceeds RIFF bounds");

            if (std::memcmp (chunkHeader, "data", 4) == 0)
            {
                // The format must come before the data, so a found data chunk implies a validated
                // format. The block alignment check after the loop relies on this.
                if (! haveFormat || haveData)
                    fail ("missing format or duplicate data chunk");
                haveData = true;
                dataOffset = bodyStart;
                dataSize = size;
            }
            else if (std::memcmp (chunkHeader, "fmt ", 4) == 0)
            {
                if (haveFormat || size < 16)
                    fail ("invalid or duplicate format chunk");
                format = read_format (bodyStart, size);
                haveFormat = true;
            }
            position = bodyStart + paddedSize;
        }

        if (! haveData || dataSize == 0 || dataSize % format.blockAlign != 0)
            fail ("missing, empty, or incomplete sample data");
        const std::uint64_t frames = dataSize / format.blockAlign;
        if (frames > static_cast<std::uint64_t> (std::numeric_limits<std::int32_t>::max()))
            fail ("impulse response is too long");

        // Reading samples can still throw, so the output arguments are written only after it.
        auto samples = read_samples (format, dataOffset, static_cast<size_t> (frames));
        sample_rate = static_cast<double> (format.sampleRate);
        channels = format.channels;
        return samples;
    }

private:
    [[noreturn]] void fail (const char* reason) const
    {
        throw std::runtime_error ("Could not load WAV impulse response [" + path.string() + "]: " + reason);
    }

    void read_at (std::uint64_t offset, unsigned char* destination, size_t count)
    {
        // A stream with its fail bit set ignores seeks, so the state is cleared first.
        stream.clear();
        stream.seekg (static_cast<std::streamoff> (offset));
        read_next (destination, count);
    }

    void read_next (unsigned char* destination, size_t count)
    {
        stream.read (reinterpret_cast<char*> (destination), static_cast<std::streamsize> (count));
        if (static_cast<size_t> (stream.gcount()) != count)
            fail ("truncated file");
    }

    Format read_format (std::uint64_t bodyStart, std::uint64_t size)
    {
        // The buffer starts as zeros and the read is cut to 40 bytes: a 16-byte chunk leaves the
        // extension fields zero, and a longer one cannot overrun the array.
        std::array<unsigned char, 40> body {};
        read_at (bodyStart, body.data(), static_cast<size_t> (std::min<std::uint64_t> (size, body.size())));

        Format format;
        format.code = read_u16 (&body[0]);
        format.channels = read_u16 (&body[2]);
        format.sampleRate = read_u32 (&body[4]);
        const std::uint32_t byteRate = read_u32 (&body[8]);
        format.blockAlign = read_u16 (&body[12]);
        format.bitsPerSample = read_u16 (&body[14]);

        if (format.channels != 1 && format.channels != 2)
            fail ("only mono or stereo impulse responses are supported");

        if (format.code == kFormatExtensible)
        {
            // The extension follows 16 basic bytes and its own 2-byte length, hence the 18. With
            // the required 22 bytes it ends at 40.
            const std::uint64_t extensionSize = read_u16 (&body[16]);
            const int validBits = read_u16 (&body[18]);
            if (size < 40 || extensionSize < 22 || extensionSize + 18 > size)
                fail ("invalid extensible format");
            if (validBits == 0 || validBits > format.bitsPerSample)
                fail ("invalid valid-bits field");
            if (std::memcmp (&body[28], kSubFormatGuidTail.data(), kSubFormatGuidTail.size()) != 0)
                fail ("unsupported extensible subtype");
            // The subtype is kept at its full 32 bits, so 0x00010001 is not mistaken for PCM, as
            // it would be if cut to 16.
            format.code = read_u32 (&body[24]);
            if (format.code == kFormatFloat && validBits != format.bitsPerSample)
                fail ("invalid floating-point valid-bits field");
        }

        const bool pcm = format.code == kFormatPcm
                         && (format.bitsPerSample == 16 || format.bitsPerSample == 24 || format.bitsPerSample == 32);
        const bool ieee = format.code == kFormatFloat && format.bitsPerSample == 32;
        if (! pcm && ! ieee)
            fail ("supported formats are PCM 16/24/32-bit and IEEE float 32-bit");

        // Stereo 24-bit needs 3 * 2 = 6 bytes a frame, and at 48000 Hz a byte rate of 288000. The
        // product is taken in 64 bits because the rate has not been bounded yet.
        const std::uint64_t expectedAlign = static_cast<std::uint64_t> (format.bitsPerSample / 8) * format.channels;
        if (format.sampleRate == 0 || format.blockAlign != expectedAlign
            || byteRate != static_cast<std::uint64_t> (format.blockAlign) * format.sampleRate)
            fail ("invalid sample rate or block alignment");

        // The model resamples its taps from this rate to the processing rate, so an absurd rate in a tiny
        // file would turn into a response of billions of taps.
        if (format.sampleRate < limits::MIN_SAMPLE_RATE || format.sampleRate > limits::MAX_SAMPLE_RATE)
            fail ("sample rate outside 8000 to 768000 Hz");
        return format;
    }

    std::vector<float> read_samples (const Format& format, std::uint64_t dataOffset, size_t frames)
    {
        const size_t channelCount = static_cast<size_t> (format.channels);
        const size_t bytesPerSample = static_cast<size_t> (format.bitsPerSample / 8);
        // Full scale for integer samples: 32768 at 16 bits, so -32768 becomes -1.0 and 32767 stays
        // just below 1.0.
        const double scale = std::ldexp (1.0, format.bitsPerSample - 1);
        std::vector<float> samples (frames * channelCount, 0.0f);

        stream.clear();
        // One seek is enough, as the loop then reads the samples in file order.
        stream.seekg (static_cast<std::streamoff> (dataOffset));
        unsigned char bytes[4];
        for (size_t i = 0; i < samples.size(); ++i)
        {
            read_next (bytes, bytesPerSample);
            const size_t frame = i / channelCount;
            const size_t channel = i % channelCount;
            float value;
            if (format.code == kFormatFloat)
            {
                const std::uint32_t bits = read_u32 (bytes);
                std::memcpy (&value, &bits, sizeof (value));
                if (! std::isfinite (value))
                    fail ("non-finite sample");
            }
            else
            {
                std::uint32_t raw = 0;
                for (size_t b = 0; b < bytesPerSample; ++b)
                    raw |= static_cast<std::uint32_t> (bytes[b]) << (8 * b);
                // For 24 bits the shift is 8: the bytes FF FF FF give 0x00FFFFFF, then 0xFFFFFF00,
                // and back down to -1. For 32 bits it is 0.
                const int shift = 32 - format.bitsPerSample;
                // Two's complement at the sample's width: move the sign bit to the top, then shift back.
                const auto signedValue = static_cast<std::int32_t> (raw << shift) >> shift;
                value = static_cast<float> (signedValue / scale);
            }
            // Interleaved input becomes one run for each channel. In stereo with 3 frames, i = 3
            // is frame 1 of channel 1 and lands at 1 * 3 + 1 = 4.
            samples[channel * frames + frame] = value;
        }
        return samples;
    }

    std::filesystem::path path;
    std::ifstream stream;
};
} // namespace

std::vector<float> load_wav_ir (const std::filesystem::path& path, double& sample_rate, int& channels)
{
    return WavReader (path).read (sample_rate, channels);
}
} // namespace nam::detail
