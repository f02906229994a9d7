/*
 * Checks the WAV impulse response reader by assembling small files byte by byte, writing them to a
 * temporary folder and loading them back. Helpers build a format chunk and a data chunk, wrap them
 * in a RIFF header and, where a case needs it, damage one field afterwards. One test pairs each
 * malformed file with the exact error text it must give; the others check sample scaling, channel
 * order and the skipping of unrelated chunks. The last one loads a recorded response from the test
 * data folder and checks only its rate, channels, length and level.
 */
#include "NamTestSupport.h"

#include "nam/wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using nam_test::Bytes;
using nam_test::chunk;
using nam_test::plain_format;
using nam_test::riff;
using Raw = std::vector<std::uint8_t>;

// The twelve subtype bytes that follow the four-byte format code. They must match for the code to
// count: the "foreign subtype" case keeps code 1, puts zeros here and expects a refusal.
const Raw kGuidTail { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };

// Appends the extension to a plain format. The default extensionSize of 22 counts what follows the
// size field itself: 2 bytes of valid bits, 4 + 4 for the two 32-bit values and 12 of guidTail.
// The argument only changes the declared size, so a case can pass 20 while all 22 bytes are still
// there.
Bytes extensible_format (int channels, std::uint32_t rate, int bits, int validBits, std::uint32_t code,
                         const Raw& guidTail = kGuidTail, int extensionSize = 22)
{
    Bytes b = plain_format (0xFFFE, channels, rate, bits);
    b.u16 (static_cast<std::uint32_t> (extensionSize)).u16 (static_cast<std::uint32_t> (validBits)).u32 (3);
    b.u32 (code).raw (guidTail);
    return b;
}

Raw samples16 (std::initializer_list<std::int16_t> values)
{
    Bytes b;
    // The cast keeps the 16-bit two's complement pattern: -0x8000 is written as 0x8000, with no
    // sign extension into higher bits.
    for (auto v : values)
        b.u16 (static_cast<std::uint16_t> (v));
    return b.data;
}

// Puts the format chunk ahead of the data chunk, the order the reader insists on. Neither argument
// is checked against the other, so callers also pass stereo, 24-bit and float formats with data to
// match, or data that deliberately doesn't.
Raw mono16_file (Bytes format, const Raw& data = samples16 ({ 1, 2 }))
{
    Bytes chunks = chunk ("fmt ", format.data);
    chunks.raw (chunk ("data", data).data);
    return riff (chunks);
}

// Overwrites the size field at bytes 4 to 7, low byte first, and leaves the file's real length
// alone: 1000 (0x3E8) becomes E8 03 00 00. Working on a copy leaves the caller's bytes as they
// were.
Raw with_riff_size (Raw file, std::uint32_t size)
{
    for (int i = 0; i < 4; ++i)
        file[4 + static_cast<size_t> (i)] = static_cast<std::uint8_t> (size >> (8 * i));
    return file;
}

struct Loaded
{
    // Channel after channel, not interleaved: for stereo the first half is left and the second
    // half right.
    std::vector<float> samples;
    double rate = 0.0;
    int channels = 0;
};

Loaded load (const std::filesystem::path& path)
{
    Loaded result;
    result.samples = nam::detail::load_wav_ir (path, result.rate, result.channels);
    return result;
}

TEST (WavReader, EveryRejectionNamesItsReason)
{
    const auto fmt16 = plain_format (1, 1, 48000, 16);
    const auto fmtChunk = chunk ("fmt ", fmt16.data);
    const auto dataChunk = chunk ("data", samples16 ({ 1, 2 }));
    auto joined = [] (std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const auto& p : parts)
            all.raw (p.data);
        return all;
    };
    // The first sample is a plain zero and only the second is infinite, so a check of the first
    // sample alone would miss it.
    auto inf = [] {
        Bytes b;
        const float value = std::numeric_limits<float>::infinity();
        std::uint32_t bits;
        std::memcpy (&bits, &value, 4);
        return b.u32 (0).u32 (bits).data;
    };
    Bytes wrongByteRate = fmt16;
    // Flips the lowest bit of the byte rate, so it is off by one from rate times block alignment.
    wrongByteRate.data[8] ^= 1;
    Bytes wrongAlign = fmt16;
    // One 16-bit channel needs an alignment of 2, so 4 contradicts the other fields.
    wrongAlign.data[12] = 4;
    Bytes shortFormat;
    // Fourteen bytes stop just before the bits-per-sample field.
    shortFormat.raw (Raw (fmt16.data.begin(), fmt16.data.begin() + 14));

    struct Case
    {
        const char* name;
        Raw bytes;
        const char* reason;
    };
    // Each file has one intended defect, so that no earlier check answers first. The odd chunk
    // case therefore rewrites the RIFF size after dropping the pad byte; otherwise the size would
    // run past the end and give "invalid RIFF size". The wrapping size is 0xFFFFFFF8 because
    // adding the 8 header bytes gives 0 in 32 bits, which would pass a bounds check done in that
    // width. The partial frame has 5 bytes where a frame takes 2.
    const Case cases[] = {
        { "shorter than a header", Raw { 'R', 'I', 'F', 'F', 4, 0, 0, 0 }, "missing RIFF/WAVE header" },
        { "not RIFF", [&] { auto f = mono16_file (fmt16); f[3] = 'X'; return f; }(), "expected RIFF/WAVE" },
        { "not WAVE", [&] { auto f = mono16_file (fmt16); f[8] = 'A'; return f; }(), "expected RIFF/WAVE" },
        { "RIFF size below 4", with_riff_size (mono16_file (fmt16), 3), "invalid RIFF size" },
        { "RIFF size past the end", with_riff_size (mono16_file (fmt16), 1000), "invalid RIFF size" },
        { "RIFF size that wraps in 32 bits", with_riff_size (mono16_file (fmt16), 0xFFFFFFF8u), "invalid RIFF size" },
        { "no chunks at all", riff (Bytes {}), "missing, empty, or incomplete sample data" },
        { "no data chunk", riff (fmtChunk), "missing, empty, or incomplete sample data" },
        { "empty data chunk", riff (joined ({ fmtChunk, chunk ("data", {}) })), "missing, empty, or incomplete sample data" },
        { "partial frame", mono16_file (fmt16, Raw (5, 0)), "missing, empty, or incomplete sample data" },
        { "stray bytes after the chunks", riff (joined ({ fmtChunk, dataChunk, Bytes { { 1, 2, 3, 4 } } })),
          "incomplete chunk header" },
        { "chunk longer than the RIFF area", riff (joined ({ fmtChunk, Bytes {}.text ("data").u32 (100).u32 (0) })),
          "chunk exceeds RIFF bounds" },
        { "odd chunk without its pad byte",
          [&] { auto f = riff (joined ({ fmtChunk, chunk ("LIST", { 1, 2, 3 }) })); f.pop_back(); return with_riff_size (f, static_cast<std::uint32_t> (f.size() - 8)); }(),
          "chunk exceeds RIFF bounds" },
        { "data before format", riff (joined ({ dataChunk, fmtChunk })), "missing format or duplicate data chunk" },
        { "two data chunks", riff (joined ({ fmtChunk, dataChunk, dataChunk })), "missing format or duplicate data chunk" },
        { "two format chunks", riff (joined ({ fmtChunk, fmtChunk, dataChunk })), "invalid or duplicate format chunk" },
        { "format chunk too short", riff (joined ({ chunk ("fmt ", shortFormat.data), dataChunk })),
          "invalid or duplicate format chunk" },
        { "three channels", mono16_file (plain_format (1, 3, 48000, 16), Raw (6, 0)),
          "only mono or stereo impulse responses are supported" },
        { "extensible chunk too short", mono16_file ([&] { auto f = extensible_format (1, 48000, 16, 16, 1); f.data.resize (24); return f; }()),
          "invalid extensible format" },
        { "extension size too small", mono16_file (extensible_format (1, 48000, 16, 16, 1, kGuidTail, 20)),
          "invalid extensible format" },
        { "no valid bits", mono16_file (extensible_format (1, 48000, 16, 0, 1)), "invalid valid-bits field" },
        { "valid bits above container", mono16_file (extensible_format (1, 48000, 16, 17, 1)), "invalid valid-bits field" },
        { "foreign subtype", mono16_file (extensible_format (1, 48000, 16, 16, 1, Raw (12, 0))),
          "unsupported extensible subtype" },
        { "float with 24 valid bits", mono16_file (extensible_format (1, 48000, 32, 24, 3), Raw (8, 0)),
          "invalid floating-point valid-bits field" },
        { "8-bit PCM", mono16_file (plain_format (1, 1, 48000, 8)), "supported formats are PCM 16/24/32-bit and IEEE float 32-bit" },
        { "64-bit float", mono16_file (plain_format (3, 1, 48000, 64), Raw (8, 0)),
          "supported formats are PCM 16/24/32-bit and IEEE float 32-bit" },
        { "ADPCM", mono16_file (plain_format (2, 1, 48000, 16)), "supported formats are PCM 16/24/32-bit and IEEE float 32-bit" },
        { "rate 0", mono16_file (plain_format (1, 1, 0, 16)), "invalid sample rate or block alignment" },
        { "wrong block alignment", mono16_file (wrongAlign), "invalid sample rate or block alignment" },
        { "wrong byte rate", mono16_file (wrongByteRate), "invalid sample rate or block alignment" },
        { "rate of 1 Hz", mono16_file (plain_format (1, 1, 1, 16)), "sample rate outside 8000 to 768000 Hz" },
        { "rate of 4 MHz", mono16_file (plain_format (1, 1, 4000000, 16)), "sample rate outside 8000 to 768000 Hz" },
        { "infinite float", mono16_file (plain_format (3, 1, 48000, 32), inf()), "non-finite sample" },
    };

    nam_test::TempFolder folder;
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = folder.write ("case" + std::to_string (index++) + ".wav", c.bytes);
        // Marker values no successful load would produce: finding them intact afterwards shows
        // that a refused file leaves both output arguments untouched, even when the fault is found
        // late, as with the infinite sample.
        double rate = -7.0;
        int channels = -7;
        EXPECT_EQ (nam_test::message_of<std::runtime_error> ([&] { nam::detail::load_wav_ir (path, rate, channels); }),
                   "Could not load WAV impulse response [" + path.string() + "]: " + c.reason);
        EXPECT_EQ (rate, -7.0);
        EXPECT_EQ (channels, -7);
    }

    // A path with nothing there and a path that is a directory must give the same message, so only
    // the second is created.
    const auto missing = folder.file ("missing.wav");
    const auto directory = folder.file ("folder.wav");
    std::filesystem::create_directory (directory);
    for (const auto& path : { missing, directory })
        EXPECT_EQ (nam_test::message_of<std::runtime_error> ([&] { load (path); }),
                   "Could not load WAV impulse response [" + path.string() + "]: cannot open file");
}

TEST (WavReader, ConvertsSamplesAndDeinterleaves)
{
    nam_test::TempFolder folder;

    const auto mono = load (folder.write ("mono.wav", mono16_file (plain_format (1, 1, 44100, 16),
                                                                    samples16 ({ 0x7FFF, -0x8000, 1 }))));
    // Full scale is 32768, so the lowest value reaches exactly -1 while the highest stays one step
    // below 1. Dividing by a power of two is exact in float, which is why these comparisons need
    // no tolerance.
    EXPECT_EQ (mono.samples, (std::vector<float> { 32767.0f / 32768.0f, -1.0f, 1.0f / 32768.0f }));
    EXPECT_EQ (mono.rate, 44100.0);
    EXPECT_EQ (mono.channels, 1);

    // 24-bit stereo L0 R0 L1 R1 L2 R2 with L = 1, 2, 3 and R = -1, -2, -3 (in units of 2^-23).
    Bytes frames;
    for (int v : { 1, -1, 2, -2, 3, -3 })
    {
        // Keeps the low three bytes of the two's complement value, written low byte first: -2
        // becomes FE FF FF.
        const auto raw = static_cast<std::uint32_t> (v) & 0xFFFFFF;
        frames.data.push_back (static_cast<std::uint8_t> (raw));
        frames.data.push_back (static_cast<std::uint8_t> (raw >> 8));
        frames.data.push_back (static_cast<std::uint8_t> (raw >> 16));
    }
    const auto stereo = load (folder.write ("stereo.wav", mono16_file (plain_format (1, 2, 48000, 24), frames.data)));
    const float unit = 1.0f / 8388608.0f;
    EXPECT_EQ (stereo.samples, (std::vector<float> { unit, 2 * unit, 3 * unit, -unit, -2 * unit, -3 * unit }));
    EXPECT_EQ (stereo.channels, 2);

    // 24 valid bits in 32-bit containers still scale by 2^31.
    const auto extensible = load (folder.write ("ext.wav", mono16_file (extensible_format (1, 48000, 32, 24, 1),
                                                                         Bytes {}.u32 (0x40000000u).data)));
    // 0x40000000 is 2^30, and 2^30 / 2^31 = 0.5. Scaling by the 24 valid bits instead would give
    // 2^30 / 2^23 = 128.
    EXPECT_EQ (extensible.samples, std::vector<float> { 0.5f });

    const float half = 0.5f;
    std::uint32_t halfBits;
    // Copies the bit pattern, since a cast would convert 0.5 to the integer 0.
    std::memcpy (&halfBits, &half, 4);
    const auto floats = load (folder.write ("float.wav", mono16_file (plain_format (3, 1, 96000, 32), Bytes {}.u32 (halfBits).data)));
    EXPECT_EQ (floats.samples, std::vector<float> { 0.5f });
    EXPECT_EQ (floats.rate, 96000.0);
}

TEST (WavReader, SkipsOtherChunksAndTrailingBytes)
{
    nam_test::TempFolder folder;
    // Three bytes is an odd length, so the reader has to step over a pad byte as well to land on
    // the format chunk.
    Bytes chunks = chunk ("LIST", { 'a', 'b', 'c' });
    chunks.raw (chunk ("fmt ", plain_format (1, 1, 48000, 16).data).data);
    chunks.raw (chunk ("fact", { 1, 0, 0, 0 }).data);
    chunks.raw (chunk ("data", samples16 ({ 16384 })).data);
    chunks.raw (chunk ("LIST", { 'x' }).data);
    auto file = riff (chunks);
    // Added after riff() has set the size, so these five bytes lie outside the RIFF area and are
    // ignored. Stray bytes inside that area are refused with "incomplete chunk header".
    file.insert (file.end(), { 'j', 'u', 'n', 'k', '!' });
    EXPECT_EQ (load (folder.write ("chunks.wav", file)).samples, std::vector<float> { 0.5f });
}

TEST (WavReader, ReadsARealRoomResponse)
{
    const auto ir = load (std::filesystem::path (TARVOLEN_TESTDATA) / "ir" / "room-stereo-48k-24bit.wav");
    EXPECT_EQ (ir.rate, 48000.0);
    EXPECT_EQ (ir.channels, 2);
    // Samples of both channels share one vector, so half its size is the frame count; the bounds
    // below mean between 3 and 4 seconds at 48 kHz.
    const auto frames = ir.samples.size() / 2;
    EXPECT_GT (frames, 3 * 48000u);
    EXPECT_LT (frames, 4 * 48000u);
    float peak = 0.0f;
    for (auto s : ir.samples)
        peak = std::max (peak, std::abs (s));
    // The lower bound rules out silence or samples scaled far too small, the upper one samples
    // scaled too large.
    EXPECT_GT (peak, 0.01f);
    EXPECT_LE (peak, 1.0f);
}
} // namespace
