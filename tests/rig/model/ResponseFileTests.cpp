/*
 * Writes audio files, many of them assembled chunk by chunk, into a temporary folder and reads
 * them with rig::bounded::readResponse. Files that should play are compared sample by sample, with
 * what was encoded or with what JUCE's own reader gives. Files that should not play must give the
 * exact refusal expected, and stay within bounds on memory and, for some, on time. Tables of cases
 * drive most tests, with SCOPED_TRACE naming the case that fails. The later tests stop a read or
 * cut its file midway, through stop questions that share process-wide variables, so these must be
 * reset before each read and only one read may run at a time.
 */
#include "rig/bounded/ResponseFile.h"

#include "nam/stop_question.h"
#include "rig/decoding/ChildDecode.h"

#include "tests/support/AllocationCounter.h"
#include "rig/decoding/RegularFileStream.h"
#include "tests/support/CompressedResponseBytes.h"
#include "tests/support/Deadline.h"
#include "tests/support/ResponseFileBytes.h"
#include "tests/support/TempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace bytes = testing_support::responseBytes;
using bytes::Bytes;
using namespace testing_support::compressedBytes;
using rig::bounded::ResponseRefusal;

// The longest response in seconds and the highest rate in Hz, both still allowed: 80,001 frames at
// 8 kHz are too long, and 384,000 Hz loads where 400,000 Hz is refused.
const rig::bounded::ResponseLimits limits { 10.0, 384000.0 };

/** Values every width holds exactly, full scale among them. */
const std::vector<float> values { 0.5f, -0.25f, 0.125f, -1.0f, 0.75f, 0.0f };

enum class Encoding
{
    // Offset binary: zero lies at the middle of the range, 0x80 in 8 bits.
    unsignedInt,
    signedInt,
    floatingPoint
};

/** `values` interleaved as `channels` channels (each frame the next value, the second channel its negation times
    a half), encoded as a writer of that encoding would. */
Bytes encode (int channels, Encoding encoding, int bits, bool bigEndian)
{
    juce::MemoryOutputStream out;
    // Bits round up to whole bytes: 20 bits take three, 12 bits take two.
    const int width = (bits + 7) / 8;
    for (const float value : values)
        for (int ch = 0; ch < channels; ++ch)
        {
            const float sample = ch == 0 ? value : -0.5f * value;
            std::uint64_t word = 0;
            if (encoding == Encoding::floatingPoint && bits == 32)
            {
                // The bit pattern is copied, not the value converted, so that the shifts below can
                // pick out its bytes.
                std::uint32_t b;
                std::memcpy (&b, &sample, 4);
                word = b;
            }
            else if (encoding == Encoding::floatingPoint)
            {
                // Widening a float to double is exact, so the 64-bit files decode to the very same
                // floats.
                const double d = sample;
                std::memcpy (&word, &d, 8);
            }
            else
            {
                // Half the integer range: 32768 for 16 bits, so 0.5 becomes 16384 and -1.0 becomes
                // -32768.
                const auto fullScale = std::ldexp (1.0, bits - 1);
                // Positive full scale has no integer of its own, 32768 being one too many for 16
                // bits, so it is held to one step less. None of the values reaches that, which
                // keeps exact comparison possible.
                auto integer = (std::int64_t) std::min (fullScale - 1.0, std::round (sample * fullScale));
                // The unused low bits stay zero. For 20 bits in three bytes the shift is 4: 0.5 is
                // 0x40000, stored as 0x400000, which is again 0.5 when read as 24 bits.
                integer *= (std::int64_t) 1 << (8 * width - bits); // left-justified
                // Moves zero to the middle of the stored range: in 8 bits 0.5 is 64, written as
                // 192.
                if (encoding == Encoding::unsignedInt)
                    integer += (std::int64_t) 1 << (8 * width - 1);
                // The conversion keeps the two's complement, so the low bytes of a negative number
                // are right: -0.25 in 16 bits is -8192, whose last two bytes are E0 00.
                word = (std::uint64_t) integer;
            }
            // Big-endian starts with the highest used byte (shift 8 in a 16-bit word),
            // little-endian with the lowest (shift 0).
            for (int i = 0; i < width; ++i)
                out.writeByte ((char) (word >> (8 * (bigEndian ? width - 1 - i : i))));
        }
    return out.getMemoryBlock();
}

// The counterpart of encode for a response that has two channels whatever the file had: a mono
// file is heard alike on both. `frame` must be an index into `values`.
float expectedSample (int fileChannels, int channel, int frame)
{
    const float value = values[(size_t) frame];
    return fileChannels == 1 || channel == 0 ? value : -0.5f * value;
}

/** A file that is no response, and why it is refused. */
struct RefusalCase
{
    const char* name;
    Bytes content;
    // `none` marks a file that must play in spite of what its metadata declares.
    ResponseRefusal expected;
    // The extension matters, too: a good WAV named "response.txt" is refused as unreadable. Cases
    // of other formats therefore bring a name of their own.
    const char* fileName = "hostile.wav";
};

/** The Ogg file `file` with a byte of the body of its page number `page` (counted from the end when negative) changed
    and its checksum left as it was, as a bad copy leaves it. */
Bytes withPageDamaged (Bytes file, int page)
{
    // `file` is the function's own copy, so one good file can serve several cases.
    auto* bytes = static_cast<std::uint8_t*> (file.getData());
    std::vector<std::pair<std::size_t, std::size_t>> bodies; // where each page's body starts, and its size
    // An Ogg page has a 27-byte header whose last byte counts the segments, then one size byte for
    // each segment, then the body. Segments of 255, 255 and 10 give a body of 520 bytes, and the
    // next page starts 27 + 3 + 520 = 550 bytes further on.
    for (std::size_t at = 0; at + 27 <= file.getSize();)
    {
        const int segments = bytes[at + 26];
        std::size_t size = 0;
        for (int s = 0; s < segments; ++s)
            size += bytes[at + 27 + (std::size_t) s];
        bodies.emplace_back (at + 27 + (std::size_t) segments, size);
        at += 27 + (std::size_t) segments + size;
    }
    // -1 picks the last page, since with 5 pages 5 + -1 is 4. The page must exist and have a body;
    // neither is checked here.
    const auto [body, size] = bodies[(std::size_t) (page < 0 ? (int) bodies.size() + page : page)];
    // XOR with a value other than zero always changes the byte, and the page structure stays
    // readable because only the body is touched.
    bytes[body + size / 2] ^= 0x5A;
    return file;
}

/** The FLAC file `file` whose stream information declares `frames` frames, whatever it holds. */
Bytes declaringFrames (Bytes file, std::uint64_t frames)
{
    // The offsets count from the start of the file, so the stream information must come first,
    // with no tag before it.
    auto* bytes = static_cast<std::uint8_t*> (file.getData());
    // The count's 36 bits end the 8 bytes from the 18th: the low 4 bits of the 22nd, then 4 bytes.
    bytes[21] = (std::uint8_t) ((bytes[21] & 0xF0) | ((frames >> 32) & 0x0F));
    // Highest byte first: 95,999 is 0x176FF and becomes 00 01 76 FF, with the four bits above it
    // zero.
    for (int b = 0; b < 4; ++b)
        bytes[22 + b] = (std::uint8_t) (frames >> (24 - 8 * b));
    return file;
}

// gtest builds the fixture anew for each test, so each starts with its own `temp` folder.
class ResponseFile : public ::testing::Test
{
protected:
    // Replaces a file of the same name. The case tables reuse names such as "a.wav", so a case
    // must be read before the next one is written.
    juce::File write (const juce::String& name, const Bytes& content)
    {
        const auto file = temp.folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
        return file;
    }

    /** Reads `c`'s file as a response, and how many bytes the read asked for. */
    std::pair<rig::bounded::Response, std::size_t> readCounting (const RefusalCase& c)
    {
        // Written before the counter exists, so that only what the read asks for is counted.
        const auto file = write (c.fileName, c.content);
        const testing_support::ScopedAllocationCounter counter;
        auto response = rig::bounded::readResponse (file, limits);
        return { std::move (response), counter.bytesAskedFor() };
    }

    testcat::TempFolder temp { "response-file" };
};

// Comparison is exact, without a tolerance. That works because each value and its half is a whole
// number of steps even in 8 bits: the smallest, 0.0625, is 8 steps of 1/128.
TEST_F (ResponseFile, DecodesEveryEncodingAResponseComesIn)
{
    const int frames = (int) values.size();
    // Tag 1 means integer samples and 3 means floating point. The tag must agree with `encoding`,
    // as nothing here checks that the two match.
    const auto wav = [&] (int tag, int channels, int bits, Encoding encoding) {
        return bytes::riff (bytes::joined ({ bytes::chunk ("fmt ", bytes::waveFormat (tag, channels, 48000, bits)),
                                             bytes::chunk ("data", encode (channels, encoding, bits, false)) }));
    };
    // The outer tag only says "extensible"; the sub-format carries the same 1 for integers or 3
    // for floating point.
    const auto extensible = [&] (int channels, int bits, std::uint32_t subFormat, Encoding encoding) {
        return bytes::riff (bytes::joined ({ bytes::chunk ("fmt ", bytes::extensibleFormat (channels, 48000, bits, subFormat)),
                                             bytes::chunk ("data", encode (channels, encoding, bits, false)) }));
    };
    // Without a compression the form is a plain AIFF, with one it is AIFF-C. `bigEndian` turns
    // only the sample bytes: the chunk headers stay big-endian even for "sowt", whose samples are
    // little-endian.
    const auto aiff = [&] (int channels, int bits, Encoding encoding, const char* compression, bool bigEndian,
                           double rate = 48000.0) {
        return bytes::form (compression != nullptr,
                            bytes::joined ({ bytes::chunk ("COMM", bytes::aiffFormat (channels, (std::uint32_t) frames, bits, rate, compression), true),
                                             bytes::chunk ("SSND", bytes::soundData (encode (channels, encoding, bits, bigEndian)), true) }));
    };
    struct Case
    {
        const char* name;
        const char* fileName;
        Bytes content;
        int channels;
        // The rate the response must report. Only cases whose file is written at another rate give
        // it.
        double rate = 48000.0;
    };
    // The RF64 cases put 0xFFFFFFFF as the size of the data chunk, which sends the reader to ds64
    // for the real one. That is 6 frames * 4 bytes = 24 in both: two channels of 2 bytes, or one
    // of 4. In the metadata case the samples precede their format, so they cannot be decoded when
    // first met, and chunks of 15 and 3 bytes need a padding byte to keep the next header in
    // place.
    const Case cases[] = {
        { "WAV, 8-bit mono (unsigned)", "a.wav", wav (1, 1, 8, Encoding::unsignedInt), 1 },
        { "WAV, 16-bit stereo", "a.wav", wav (1, 2, 16, Encoding::signedInt), 2 },
        { "WAV, 24-bit mono", "a.wav", wav (1, 1, 24, Encoding::signedInt), 1 },
        { "WAV, 32-bit stereo", "a.wav", wav (1, 2, 32, Encoding::signedInt), 2 },
        { "WAV, 20 bits in three bytes", "a.wav", wav (1, 1, 20, Encoding::signedInt), 1 },
        { "WAV, 32-bit float mono", "a.wav", wav (3, 1, 32, Encoding::floatingPoint), 1 },
        { "WAV, 64-bit float stereo", "a.wav", wav (3, 2, 64, Encoding::floatingPoint), 2 },
        { "extensible WAV, 24-bit stereo", "a.wav", extensible (2, 24, 1, Encoding::signedInt), 2 },
        { "extensible WAV, 16-bit mono", "a.bwf", extensible (1, 16, 1, Encoding::signedInt), 1 },
        { "extensible WAV, 32-bit float stereo", "a.wav", extensible (2, 32, 3, Encoding::floatingPoint), 2 },
        { "extensible WAV, 64-bit float mono", "a.wav", extensible (1, 64, 3, Encoding::floatingPoint), 1 },
        { "RF64, 16-bit stereo", "a.wav",
          bytes::rf64 (bytes::joined ({ bytes::chunk ("ds64", bytes::ds64 ((std::uint64_t) frames * 4)),
                                        bytes::chunk ("fmt ", bytes::waveFormat (1, 2, 48000, 16)),
                                        bytes::chunk ("data", encode (2, Encoding::signedInt, 16, false), false, 0xFFFFFFFFu) })),
          2 },
        { "RF64, 32-bit float mono", "a.wav",
          bytes::rf64 (bytes::joined ({ bytes::chunk ("ds64", bytes::ds64 ((std::uint64_t) frames * 4)),
                                        bytes::chunk ("fmt ", bytes::waveFormat (3, 1, 96000, 32)),
                                        bytes::chunk ("data", encode (1, Encoding::floatingPoint, 32, false), false, 0xFFFFFFFFu) })),
          1, 96000.0 },
        { "WAV with metadata before, samples before the format, an odd chunk padded", "a.wav",
          bytes::riff (bytes::joined ({ bytes::chunk ("LIST", Bytes ("INFOISFT\x03\0\0\0ab\0", 15)),
                                        bytes::chunk ("data", encode (2, Encoding::signedInt, 24, false)),
                                        bytes::chunk ("smpl", bytes::filled (36, 0xFF)), bytes::chunk ("JUNK", bytes::filled (3, 0)),
                                        bytes::chunk ("fmt ", bytes::waveFormat (1, 2, 44100, 24)) })),
          2, 44100.0 },
        { "AIFF, 8-bit mono (signed)", "a.aiff", aiff (1, 8, Encoding::signedInt, nullptr, true), 1 },
        { "AIFF, 16-bit stereo at 44.1 kHz", "a.aif", aiff (2, 16, Encoding::signedInt, nullptr, true, 44100.0), 2, 44100.0 },
        { "AIFF, 24-bit mono at 384 kHz", "a.aiff", aiff (1, 24, Encoding::signedInt, nullptr, true, 384000.0), 1, 384000.0 },
        { "AIFF, 32-bit stereo", "a.aiff", aiff (2, 32, Encoding::signedInt, nullptr, true), 2 },
        { "AIFF, 12 bits in two bytes", "a.aiff", aiff (1, 12, Encoding::signedInt, nullptr, true), 1 },
        { "AIFF-C, NONE 16-bit mono", "a.aifc", aiff (1, 16, Encoding::signedInt, "NONE", true), 1 },
        { "AIFF-C, twos 24-bit stereo", "a.aiff", aiff (2, 24, Encoding::signedInt, "twos", true), 2 },
        { "AIFF-C, sowt 16-bit stereo (little-endian)", "a.aiff", aiff (2, 16, Encoding::signedInt, "sowt", false), 2 },
        { "AIFF-C, sowt 24-bit mono", "a.aif", aiff (1, 24, Encoding::signedInt, "sowt", false), 1 },
        { "AIFF-C, raw 8-bit mono (offset binary)", "a.aifc", aiff (1, 8, Encoding::unsignedInt, "raw ", true), 1 },
        { "AIFF-C, raw 16-bit stereo (offset binary)", "a.aifc", aiff (2, 16, Encoding::unsignedInt, "raw ", true), 2 },
        { "AIFF-C, in16 mono", "a.aifc", aiff (1, 16, Encoding::signedInt, "in16", true), 1 },
        { "AIFF-C, in24 stereo", "a.aifc", aiff (2, 24, Encoding::signedInt, "in24", true), 2 },
        { "AIFF-C, in32 mono", "a.aifc", aiff (1, 32, Encoding::signedInt, "in32", true), 1 },
        { "AIFF-C, fl32 mono", "a.aiff", aiff (1, 32, Encoding::floatingPoint, "fl32", true), 1 },
        { "AIFF-C, FL32 stereo at 88.2 kHz", "a.aiff", aiff (2, 32, Encoding::floatingPoint, "FL32", true, 88200.0), 2, 88200.0 },
        { "AIFF-C, fl64 stereo", "a.aiff", aiff (2, 64, Encoding::floatingPoint, "fl64", true), 2 },
        { "AIFF-C, FL64 mono", "a.aiff", aiff (1, 64, Encoding::floatingPoint, "FL64", true), 1 },
        { "AIFF named as a WAV: the content decides", "aiff.wav", aiff (1, 16, Encoding::signedInt, nullptr, true), 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto response = rig::bounded::readResponse (write (c.fileName, c.content), limits);
        // A refused response has no samples to compare, so the test ends here instead of reading
        // past an empty buffer.
        ASSERT_EQ (response.refusal, ResponseRefusal::none);
        EXPECT_EQ (response.sampleRate, c.rate);
        // Mono files are expected to fill two channels as well.
        ASSERT_EQ (response.samples.getNumChannels(), 2);
        ASSERT_EQ (response.samples.getNumSamples(), frames);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < frames; ++i)
                EXPECT_EQ (response.samples.getSample (ch, i), expectedSample (c.channels, ch, i)) << "channel " << ch << ", frame " << i;
    }
}

// Every file JUCE's writers make, JUCE's readers took: they still load, to the same samples.
TEST_F (ResponseFile, ReadsWhatJucesWritersWriteAsJucesReadersRead)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    struct Case
    {
        const char* fileName;
        juce::AudioFormat* format;
        int channels, bits;
    };
    // Depths and channel counts vary between the formats. For Ogg Vorbis, which is lossy, only
    // agreement with JUCE's reader can be asked, not agreement with `written`.
    const Case cases[] = {
        { "8.wav", &wav, 1, 8 },   { "16.wav", &wav, 2, 16 },  { "24.wav", &wav, 1, 24 },  { "32.wav", &wav, 2, 32 },
        { "8.aiff", &aiff, 2, 8 }, { "16.aif", &aiff, 1, 16 }, { "24.aiff", &aiff, 2, 24 }, { "16.aiff", &aiff, 2, 16 },
        { "16.flac", &flac, 2, 16 }, { "24.flac", &flac, 1, 24 }, { "stereo.ogg", &ogg, 2, 16 }, { "mono.ogg", &ogg, 1, 16 },
    };
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    juce::Random random (7);
    juce::AudioBuffer<float> written (2, 3000);
    // Noise within half of full scale that dies away, to about exp (-6) = 0.0025 of its start by
    // the last frame. Nothing clips when it is written as integers.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < written.getNumSamples(); ++i)
            written.setSample (ch, i, (random.nextFloat() - 0.5f) * std::exp (-0.002f * (float) i));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = temp.folder.getChildFile (c.fileName);
        {
            // The writer takes over the stream. The block around it destroys it before the file is
            // read, which finishes the header and flushes the last samples.
            std::unique_ptr<juce::AudioFormatWriter> writer (c.format->createWriterFor (
                new juce::FileOutputStream (file), 44100.0, (unsigned) c.channels, c.bits, {}, 0));
            ASSERT_NE (writer, nullptr);
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (written, 0, written.getNumSamples()));
        }
        std::unique_ptr<juce::AudioFormatReader> reader (c.format->createReaderFor (new juce::FileInputStream (file), true));
        ASSERT_NE (reader, nullptr);
        // The length comes from JUCE's reader rather than from `written`, so that a codec's own
        // idea of the length is what the response must match.
        juce::AudioBuffer<float> expected (2, (int) reader->lengthInSamples);
        // With both sides asked for, a mono file is copied into both channels, as the response
        // does it.
        ASSERT_TRUE (reader->read (&expected, 0, expected.getNumSamples(), 0, true, true));

        const auto response = rig::bounded::readResponse (file, limits);
        ASSERT_EQ (response.refusal, ResponseRefusal::none);
        EXPECT_EQ (response.sampleRate, 44100.0);
        ASSERT_EQ (response.samples.getNumSamples(), expected.getNumSamples());
        // One figure for the whole file, instead of a failure for each of thousands of samples.
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (response.samples.getSample (ch, i) - expected.getSample (ch, i)));
        // Less than one 24-bit step (2^-23, about 1.19e-7), so a 24-bit sample that is off by one
        // fails, while rounding in a float's last bits passes.
        EXPECT_LT (worst, 1e-7f);
    }
}

// What a file declares never costs more than a response can: each of these is refused (or played, its metadata
// unread) having asked for no more memory than its own samples.
TEST_F (ResponseFile, RefusesWhatNoResponseIsBeforeAskingForItsMemory)
{
    // Sound parts that the cases combine: most cases take them as they are and spoil one thing, so
    // that the refusal can only come from that.
    const auto fmt16 = bytes::chunk ("fmt ", bytes::waveFormat (1, 1, 48000, 16));
    const auto data16 = bytes::chunk ("data", bytes::ramp16 (1, false));
    const auto wavOf = [] (int tag, int channels, std::uint32_t rate, int bits, const Bytes& samples) {
        return bytes::riff (bytes::joined ({ bytes::chunk ("fmt ", bytes::waveFormat (tag, channels, rate, bits)), bytes::chunk ("data", samples) }));
    };
    // Names no compression, so it belongs in a plain AIFF form, the one made with false.
    const auto comm16 = bytes::chunk ("COMM", bytes::aiffFormat (1, 64, 16, 48000.0), true);
    const auto ssnd16 = bytes::chunk ("SSND", bytes::soundData (bytes::ramp16 (1, true)), true);
    // Makes an AIFF-C form, so `comm` has to name a compression, if only "NONE".
    const auto aiffOf = [] (const Bytes& comm, const Bytes& samples) {
        return bytes::form (true, bytes::joined ({ bytes::chunk ("COMM", comm, true), bytes::chunk ("SSND", bytes::soundData (samples), true) }));
    };
    juce::MemoryOutputStream manyChunks;
    // `<=` makes 10,001 chunks, the number the case is named for. Each is empty, so the cost lies
    // in their count alone.
    for (int i = 0; i <= 10000; ++i)
        manyChunks << bytes::chunk ("JUNK", {});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both are written little-endian, as a WAV stores them. 1e300 is a good double, but a float
    // ends near 3.4e38.
    juce::MemoryOutputStream notANumber, beyondFloat;
    notANumber.writeFloat ((float) nan);
    beyondFloat.writeDouble (1e300);

    // Several cases lie just past an edge: 65 frames of 2 bytes need 130 bytes where the sound
    // chunk holds 128, and 10 s at 384 kHz are 3,840,000 frames, so one more is too long. Others
    // contradict themselves, with two formats or two sample chunks, and count as damaged rather
    // than the first or the last being picked.
    const RefusalCase cases[] = {
        { "AIFF of 24,000 bits a sample", bytes::aiffOf24000Bits(), ResponseRefusal::encoding, "hostile.aiff" },
        { "WAV whose 512 labels declare 4 GB each", bytes::wavWithRereadingLabels (512), ResponseRefusal::none },
        { "WAV whose 8,192 labels declare 4 GB each", bytes::wavWithRereadingLabels (8192), ResponseRefusal::none },
        { "RF64 of two ds64 chunks", bytes::rf64WithTwoSizes(), ResponseRefusal::damaged },
        { "RF64 whose ds64 declares -1 bytes of samples", bytes::rf64WithUnknownDataSize(), ResponseRefusal::cutShort },
        { "AIFF whose marker and comment counts say 65,535", bytes::aiffWithMarkerCounts(), ResponseRefusal::none, "hostile.aiff" },
        { "samples declared past the end", bytes::riff (bytes::joined ({ fmt16, bytes::chunk ("data", bytes::ramp16 (1, false), false, 1u << 30) })),
          ResponseRefusal::cutShort },
        { "metadata declared past the end", bytes::riff (bytes::joined ({ bytes::chunk ("bext", {}, false, 0x7FFFFFF0u), fmt16, data16 })),
          ResponseRefusal::cutShort },
        { "AIFF of more frames than its sound chunk holds", aiffOf (bytes::aiffFormat (1, 65, 16, 48000.0, "NONE"), bytes::ramp16 (1, true)),
          ResponseRefusal::cutShort, "hostile.aiff" },
        { "AIFF whose samples start past their chunk",
          bytes::form (false, bytes::joined ({ comm16, bytes::chunk ("SSND", Bytes ("\0\0\x10\0\0\0\0\0", 8), true) })),
          ResponseRefusal::cutShort, "hostile.aiff" },
        { "two formats", bytes::riff (bytes::joined ({ fmt16, bytes::chunk ("fmt ", bytes::waveFormat (1, 2, 384000, 16)), data16 })),
          ResponseRefusal::damaged },
        { "two sample chunks", bytes::riff (bytes::joined ({ fmt16, data16, data16 })), ResponseRefusal::damaged },
        { "two AIFF formats", bytes::form (false, bytes::joined ({ comm16, comm16, ssnd16 })), ResponseRefusal::damaged, "hostile.aif" },
        { "two AIFF sound chunks", bytes::form (false, bytes::joined ({ comm16, ssnd16, ssnd16 })), ResponseRefusal::damaged, "hostile.aif" },
        { "RF64 without ds64 first", bytes::rf64 (bytes::joined ({ fmt16, bytes::chunk ("ds64", bytes::ds64 (128)), data16 })),
          ResponseRefusal::damaged },
        { "RF64 whose ds64 is too short", bytes::rf64 (bytes::joined ({ bytes::chunk ("ds64", bytes::filled (16, 0)), fmt16, data16 })),
          ResponseRefusal::damaged },
        { "no samples", bytes::riff (fmt16), ResponseRefusal::damaged },
        { "no format", bytes::riff (data16), ResponseRefusal::damaged },
        { "4-bit samples", wavOf (1, 1, 48000, 4, bytes::filled (64, 0)), ResponseRefusal::encoding },
        { "40-bit samples", wavOf (1, 1, 48000, 40, bytes::filled (64, 0)), ResponseRefusal::encoding },
        { "16-bit floats", wavOf (3, 1, 48000, 16, bytes::filled (64, 0)), ResponseRefusal::encoding },
        { "a compressed WAV (ADPCM)", wavOf (2, 1, 48000, 4, bytes::filled (64, 0)), ResponseRefusal::encoding },
        { "an extensible WAV of another sub-format",
          bytes::riff (bytes::joined ({ bytes::chunk ("fmt ", bytes::extensibleFormat (1, 48000, 16, 2)), data16 })), ResponseRefusal::encoding },
        { "an extensible WAV whose format is cut short",
          bytes::riff (bytes::joined ({ bytes::chunk ("fmt ", bytes::waveFormat (0xFFFE, 1, 48000, 16)), data16 })), ResponseRefusal::encoding },
        { "AIFF-C in mu-law", aiffOf (bytes::aiffFormat (1, 64, 16, 48000.0, "ulaw"), bytes::ramp16 (1, true)), ResponseRefusal::encoding, "hostile.aiff" },
        { "AIFF-C fl32 of 16 bits", aiffOf (bytes::aiffFormat (1, 64, 16, 48000.0, "fl32"), bytes::ramp16 (1, true)), ResponseRefusal::encoding, "hostile.aiff" },
        { "three channels", wavOf (1, 3, 48000, 16, bytes::filled (60, 0)), ResponseRefusal::channels },
        { "no channels", wavOf (1, 0, 48000, 16, bytes::filled (60, 0)), ResponseRefusal::damaged },
        { "a rate of 0", wavOf (1, 1, 0, 16, bytes::filled (60, 0)), ResponseRefusal::damaged },
        { "a negative AIFF rate", aiffOf (bytes::aiffFormat (1, 64, 16, -48000.0, "NONE"), bytes::ramp16 (1, true)), ResponseRefusal::damaged, "hostile.aiff" },
        { "400 kHz", wavOf (1, 1, 400000, 16, bytes::filled (64, 0)), ResponseRefusal::rate },
        { "an AIFF rate of 1e300 Hz", aiffOf (bytes::aiffFormat (1, 64, 16, 1e300, "NONE"), bytes::ramp16 (1, true)), ResponseRefusal::rate, "hostile.aiff" },
        { "10 s and one sample at 8 kHz", wavOf (1, 1, 8000, 8, bytes::filled (80001, 0x80)), ResponseRefusal::tooLong },
        { "a float that is no number", wavOf (3, 1, 48000, 32, notANumber.getMemoryBlock()), ResponseRefusal::damaged },
        { "a double beyond float's range", wavOf (3, 1, 48000, 64, beyondFloat.getMemoryBlock()), ResponseRefusal::damaged },
        { "10,001 empty chunks", bytes::riff (bytes::joined ({ manyChunks.getMemoryBlock(), fmt16, data16 })), ResponseRefusal::damaged },
        { "a FLAC declaring 2^36 frames", flacDeclaring (48000, 0xFFFFFFFFFull), ResponseRefusal::tooLong, "hostile.flac" },
        { "a FLAC declaring 10 s and one frame at 384 kHz", flacDeclaring (384000, 3840001), ResponseRefusal::tooLong, "hostile.flac" },
        { "a FLAC at 655,350 Hz", flacDeclaring (655350, 100), ResponseRefusal::rate, "hostile.flac" },
        { "text named as a WAV", Bytes ("RIFF? no, just text", 19), ResponseRefusal::notAudio },
        { "a good WAV named as text", bytes::riff (bytes::joined ({ fmt16, data16 })), ResponseRefusal::unreadable, "response.txt" },
    };
    // JUCE's format list, the stream and the response's own 64 frames.
    constexpr std::size_t bookkeepingBytes = 64 * 1024;
    // 64 frames in two float channels take only 512 bytes, so the 64 KB leave no room for a buffer
    // sized by the gigabytes some of these files declare.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto [response, bytesAskedFor] = readCounting (c);
        EXPECT_EQ (response.refusal, c.expected);
        // Holds for the files that play as well: their false sizes must not be believed even when
        // the samples are good.
        EXPECT_LE (bytesAskedFor, bookkeepingBytes);
        if (c.expected == ResponseRefusal::none)
        {
            // Each file here that plays holds 64 frames.
            EXPECT_EQ (response.samples.getNumSamples(), 64);
        }
    }
}

// Says stop from the very first question on, so a read given it can never finish.
const nam::StopQuestion alwaysStop ([] { return true; });

TEST_F (ResponseFile, AReadToldToStopStopsBeforeTheSamples)
{
    juce::AudioBuffer<float> response (1, 1000);
    response.clear();
    // One sample that can be heard; a file of zeros would be refused as silent, and the first read
    // below would fail.
    response.setSample (0, 0, 0.5f);
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    for (auto* format : std::initializer_list<juce::AudioFormat*> { &wav, &flac, &ogg })
    {
        SCOPED_TRACE (format->getFormatName());
        const auto file = temp.folder.getChildFile ("stopped" + format->getFileExtensions()[0]);
        {
            // The inner block ends the writer, and with it the file, before either read.
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format->createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
            ASSERT_NE (writer, nullptr);
            writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples());
        }
        // The same file must play when nobody stops it, which leaves the stop as the only reason
        // for the refusal that follows.
        EXPECT_EQ (rig::bounded::readResponse (file, limits).refusal, ResponseRefusal::none);
        EXPECT_EQ (rig::bounded::readResponse (file, limits, alwaysStop).refusal, ResponseRefusal::stopped);
    }
}

// What the decoders' own openings read whole, and files that would play nothing at all: each is told apart, having
// asked for little more memory than a decoder's own.
TEST_F (ResponseFile, RefusesSilenceAndCompressedStreamsOfUnknownOrManyLengths)
{
    const auto wavOf = [] (int bits, const Bytes& samples) {
        return bytes::riff (bytes::joined ({ bytes::chunk ("fmt ", bytes::waveFormat (1, 1, 48000, bits)), bytes::chunk ("data", samples) }));
    };
    juce::MemoryOutputStream quiet;
    // -80 dB is 0.0001 of full scale, or 3.28 steps of 16 bits: 3 steps stay below it, 4 would be
    // above.
    for (int i = 0; i < 64; ++i)
        quiet.writeShort ((short) (i % 2 == 0 ? 3 : -3)); // -81 dB
    // Short enough that its sound fits in one page, so cutting that page leaves nothing to hear.
    const auto ogg = writtenBy (juce::OggVorbisAudioFormat(), 2, 2000, 0.5f);
    // Holds several pages of sound, so a cut in the last one still leaves a response that plays.
    const auto longOgg = writtenBy (juce::OggVorbisAudioFormat(), 1, 400000, 0.5f, 0.0f); // pages of sound
    const auto longFlac = flacWithPicture (96000, 0); // 2 s of noise: frames all through the file
    // Many cases come in pairs that mark where a refusal begins: 200 zero bytes after an Ogg are
    // passed over, 4,096 other bytes are damage. The 58 bytes taken from `ogg` are a whole first
    // page of Vorbis: 27 of header, 1 segment size and the 30 of the identification packet. A cut
    // Ogg may still play, but a FLAC that lacks even its last byte is refused, because its header
    // tells how many frames there should be.
    const RefusalCase cases[] = {
        { "a WAV of zeros", wavOf (16, bytes::filled (128, 0)), ResponseRefusal::silent },
        { "an 8-bit WAV of its silence", wavOf (8, bytes::filled (64, 0x80)), ResponseRefusal::silent },
        { "a WAV wholly below -80 dB", wavOf (16, quiet.getMemoryBlock()), ResponseRefusal::silent },
        { "a WAV of no samples", wavOf (16, {}), ResponseRefusal::silent },
        { "a FLAC of silence", writtenBy (juce::FlacAudioFormat(), 1, 2000, 0.0f), ResponseRefusal::silent, "hostile.flac" },
        { "a FLAC that ends before its first frame", flacWithoutFrames(), ResponseRefusal::cutShort, "hostile.flac" },
        { "a FLAC whose length is unknown (0)", flacDeclaring (48000, 0), ResponseRefusal::unknownLength, "hostile.flac" },
        { "a FLAC of 2^32 frames", flacDeclaring (48000, 1ull << 32), ResponseRefusal::tooLong, "hostile.flac" },
        { "an Ogg of silence", writtenBy (juce::OggVorbisAudioFormat(), 2, 2000, 0.0f), ResponseRefusal::silent, "hostile.ogg" },
        { "an Ogg of two chained streams", bytes::joined ({ ogg, writtenBy (juce::OggVorbisAudioFormat(), 1, 2000, 0.5f) }),
          ResponseRefusal::chained, "hostile.ogg" },
        { "an Ogg of 1,000 chained streams", chainedOgg (1000), ResponseRefusal::chained, "hostile.ogg" },
        { "an Ogg of one stream twice", bytes::joined ({ ogg, ogg }), ResponseRefusal::chained, "hostile.ogg" },
        { "an Ogg of Opus", oggOpusStart(), ResponseRefusal::opus, "hostile.ogg" },
        { "an Ogg of 70,000 empty pages", oggPages (std::vector<std::vector<std::vector<std::uint8_t>>> (70000), std::vector<std::int64_t> (70000, 0)),
          ResponseRefusal::damaged, "hostile.ogg" },
        // What downloads carry around a file that plays.
        { "an Ogg with 200 zero bytes after its last page", bytes::joined ({ ogg, bytes::filled (200, 0) }), ResponseRefusal::none, "hostile.ogg" },
        { "a FLAC behind an ID3v2 tag", bytes::joined ({ id3Tag (3000), writtenBy (juce::FlacAudioFormat(), 2, 2000, 0.5f) }),
          ResponseRefusal::none, "hostile.flac" },
        { "an Ogg with bytes after its pages", bytes::joined ({ ogg, bytes::filled (4096, 0x4F) }), ResponseRefusal::damaged, "hostile.ogg" },
        // Too short for a page of sound, yet a decoder finds the second stream's first page behind the bytes.
        { "an Ogg whose short tail hides another stream's first page",
          bytes::joined ({ ogg, bytes::filled (5, 0x0F), Bytes (ogg.getData(), 58) }), ResponseRefusal::damaged, "hostile.ogg" },
        { "an Ogg whose one page of sound is cut", Bytes (ogg.getData(), ogg.getSize() - 10), ResponseRefusal::silent, "hostile.ogg" },
        { "an Ogg cut inside its last page", Bytes (longOgg.getData(), longOgg.getSize() - 10), ResponseRefusal::none, "hostile.ogg" },
        { "an Ogg", ogg, ResponseRefusal::none, "hostile.ogg" },
        { "an Ogg whose first sample's position is 1,000", withGranulesFrom (ogg, 1000), ResponseRefusal::startsLate, "hostile.ogg" },
        // A page whose checksum does not match is passed over by the decoder: damage, not a stretch of a longer stream.
        { "an Ogg whose setup's page fails its checksum", withPageDamaged (ogg, 1), ResponseRefusal::badChecksum, "hostile.ogg" },
        { "an Ogg whose last page fails its checksum", withPageDamaged (longOgg, -1), ResponseRefusal::badChecksum, "hostile.ogg" },
        { "a FLAC with its second half gone", Bytes (longFlac.getData(), longFlac.getSize() / 2), ResponseRefusal::cutShort, "hostile.flac" },
        { "a FLAC with its last byte gone", Bytes (longFlac.getData(), longFlac.getSize() - 1), ResponseRefusal::cutShort, "hostile.flac" },
        { "a whole FLAC", longFlac, ResponseRefusal::none, "hostile.flac" },
        // A decoder plays what the header declares and leaves the rest unheard.
        { "a FLAC declaring one frame of its 96,000", declaringFrames (longFlac, 1), ResponseRefusal::moreThanDeclared, "hostile.flac" },
        { "a FLAC declaring one frame fewer than it holds", declaringFrames (longFlac, 95999), ResponseRefusal::moreThanDeclared, "hostile.flac" },
        { "a FLAC of many frames declaring one", declaringFrames (writtenBy (juce::FlacAudioFormat(), 2, 48000), 1),
          ResponseRefusal::moreThanDeclared, "hostile.flac" },
    };
    // A decoder's tables and buffers (2 MB), and the samples of the longest response that plays (400,000 frames).
    constexpr std::size_t decoderBytes = 2 * 1024 * 1024 + 2 * 4 * 400000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto [response, bytesAskedFor] = readCounting (c);
        EXPECT_EQ (response.refusal, c.expected);
        // The bound comes to 2,097,152 + 3,200,000 bytes, the second part being 400,000 frames of
        // two float channels.
        EXPECT_LE (bytesAskedFor, decoderBytes);
        // Checks both ways at once: a refused file must hand over no samples, and one that plays
        // must have some.
        EXPECT_EQ (response.samples.getNumSamples() > 0, c.expected == ResponseRefusal::none);
    }
}

// Opening a FIFO for reading normally waits until somebody writes to it. Nobody does here, so a
// read that opened it in the ordinary way would hang.
TEST_F (ResponseFile, NoRegularFileIsOpened)
{
    const auto fifo = temp.folder.getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (rig::bounded::readResponse (fifo, limits).refusal, ResponseRefusal::notAFile);
    // Nothing has that name yet, since getChildFile only builds a path. Once the folder exists,
    // the same path gives another refusal.
    EXPECT_EQ (rig::bounded::readResponse (temp.folder.getChildFile ("folder.wav"), limits).refusal, ResponseRefusal::cannotOpen);
    ASSERT_TRUE (temp.folder.getChildFile ("folder.wav").createDirectory());
    EXPECT_EQ (rig::bounded::readResponse (temp.folder.getChildFile ("folder.wav"), limits).refusal, ResponseRefusal::notAFile);
    EXPECT_EQ (rig::bounded::readResponse (temp.folder.getChildFile ("missing.wav"), limits).refusal, ResponseRefusal::cannotOpen);
}

using ReadClock = std::chrono::steady_clock;

/** When the stop questions below begin to say stop, and what a cut truncates: one read at a time in this process. */
std::atomic<ReadClock::rep> stopFrom { 0 };
// When the current read first asked its stop question, in ticks; 0 means not yet. The stop
// questions are plain functions and can carry no state of their own, hence these variables.
std::atomic<ReadClock::rep> firstAsked { 0 };
// Must be set before a read that uses cutAfterTwoMilliseconds, which truncates whatever is named
// here.
juce::File fileToCut;

// A plain number, so that it fits in an atomic and 0 can stand for "not yet".
ReadClock::rep ticksNow()
{
    return ReadClock::now().time_since_epoch().count();
}

/** A field of this process's status, in kB ("VmRSS", "VmHWM"). */
long statusKilobytes (const juce::String& field)
{
    // A line reads like "VmRSS:   1234 kB". The colon keeps a field from matching a longer name
    // that begins alike, and the conversion stops at the unit, giving 1234.
    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString()))
        if (line.startsWith (field + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    // No such field; a real size is never negative.
    return -1;
}

/** How far this process's resident memory rises above where it stood at the start, whatever allocates it (the
    decoders' own allocations never pass through the counting allocator). */
class ResidentGrowth
{
public:
    ResidentGrowth()
    {
        // Sets the peak back to what is resident now.
        juce::File ("/proc/self/clear_refs").replaceWithText ("5");
        before = statusKilobytes ("VmRSS");
    }
    // Compares the peak, not the present size, so memory that a read took and gave back before
    // returning still counts.
    long kilobytes() const { return statusKilobytes ("VmHWM") - before; }

private:
    long before = 0;
};

/** Says stop from 2 ms after it is first asked on, as a player who steps away at once. */
bool stopAfterTwoMilliseconds()
{
    // Only the first call finds 0 and stores its time; later calls leave it alone, so the 2 ms run
    // from the first question.
    ReadClock::rep expected = 0;
    firstAsked.compare_exchange_strong (expected, ticksNow());
    if (ticksNow() - firstAsked.load() < std::chrono::duration_cast<ReadClock::duration> (std::chrono::milliseconds (2)).count())
        return false;
    // A failed exchange puts the stored value into `expected`, so it has to be 0 again before the
    // next one. Here, too, only the first stop is recorded, and the test measures from it how long
    // the read took to obey.
    expected = 0;
    stopFrom.compare_exchange_strong (expected, ticksNow());
    return true;
}

/** Never says stop; 2 ms after it is first asked it cuts `fileToCut` to half its length, once. */
bool cutAfterTwoMilliseconds()
{
    ReadClock::rep expected = 0;
    firstAsked.compare_exchange_strong (expected, ticksNow());
    // The order of the two conditions matters: `stopFrom` is exchanged only after the 2 ms, and
    // gives 0 back just once. Here it is a mark that the cut is done, so later questions do not
    // halve the file again.
    if (ticksNow() - firstAsked.load() >= std::chrono::duration_cast<ReadClock::duration> (std::chrono::milliseconds (2)).count()
        && stopFrom.exchange (ticksNow()) == 0)
    {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
        // return one.
        EXPECT_EQ (::truncate (fileToCut.getFullPathName().toRawUTF8(), (off_t) fileToCut.getSize() / 2), 0);
    }
    // The read is never told to stop, so it has to notice the cut by itself.
    return false;
}

// The files that once crashed the program, took gigabytes and seconds of a load thread, or held it for ever: each
// now costs a refusal before the wall's wait ends, and this process no more than the response it declares.
TEST_F (ResponseFile, HostileCompressedFilesCostOneRefusal)
{
    // Unlike RefusalCase, it also says how the read is disturbed while it runs.
    struct Hostile
    {
        const char* name;
        Bytes content;
        const char* fileName;
        bool (*stopWhen)(); // none: the read is never asked to stop
        ResponseRefusal expected;
    };
    // The second file would ask for 256 * 8 MB = 2 GB if its books were believed. The last two
    // depend on timing: their work must outlast the 2 ms that the stop questions wait, which is
    // why one has a huge picture and the other 480,000 frames.
    const Hostile cases[] = {
        // The decoder's tables of it take 8 bytes an entry on the stack of the thread that reads: 8 MB.
        { "a 190-byte Ogg of one ordered codebook of 2^20-1 entries", oggOfOrderedCodebooks (1, 20, true), "hostile.ogg", nullptr,
          ResponseRefusal::excessiveSetup },
        // 8 MB of lengths a book, all of them taken before the setup is found cut.
        { "a 4 KB Ogg of 256 codebooks of 2^23-1 entries", oggOfOrderedCodebooks (256, 23, false), "hostile.ogg", nullptr,
          ResponseRefusal::excessiveSetup },
        { "a FLAC left during its 16 MB picture", flacWithPicture (4800, 0xFFFFFF), "hostile.flac", &stopAfterTwoMilliseconds,
          ResponseRefusal::stopped },
        { "a FLAC cut while it decodes", flacWithPicture (480000, 0), "hostile.flac", &cutAfterTwoMilliseconds,
          ResponseRefusal::cutShort },
    };
    // These two checks go by position, so the two Ogg files must stay first in the table. They
    // show that the cost threatened has nothing to do with the size of the file.
    EXPECT_LE (cases[0].content.getSize(), 190u);
    EXPECT_LE (cases[1].content.getSize(), 4096u);
    // 64 MB. The longest response here, 480,000 frames in two float channels, would take under 4
    // MB.
    constexpr long programKilobytes = 64 << 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = write (c.fileName, c.content);
        // The shared variables are set before the read begins: times left over from the case
        // before would make its stop question act at once, or never cut.
        fileToCut = file;
        stopFrom = 0;
        firstAsked = 0;
        const testing_support::Deadline deadline (c.name, 30.0);
        // Made after the file's content is in memory, so that the content belongs to the starting
        // point and not to the growth.
        const ResidentGrowth resident;
        const auto started = ReadClock::now();
        const nam::StopQuestion stop (c.stopWhen);
        const auto response = rig::bounded::readResponse (file, limits, stop);
        // Taken before the checks, so that their own work is not timed.
        const auto ended = ReadClock::now();
        EXPECT_EQ (response.refusal, c.expected);
        // Refused for what the file is, never by the wall's wait (the decoding process's own limits are tested alone).
        EXPECT_LT (ended - started, std::chrono::duration<double> (rig::decoding::childDecode::Limits::wallSeconds));
        EXPECT_LE (resident.kilobytes(), programKilobytes);
        // Only here does `stopFrom` hold the time of a stop; the cutting question uses it as a
        // mark, and the others leave it 0.
        if (c.expected == ResponseRefusal::stopped)
        {
            // The read must come back within a second of being told to stop. Both sides are in the
            // clock's own ticks.
            EXPECT_LT (ended.time_since_epoch().count() - stopFrom.load(),
                       std::chrono::duration_cast<ReadClock::duration> (std::chrono::seconds (1)).count());
        }
    }
}

// A decoder that asks its stream for more until the stream says it has ended must hear it has ended, once the
// stream stops or finds its file cut: JUCE's FLAC reader asks libFLAC to go on after a read of nothing.
TEST_F (ResponseFile, TheStreamEndsForEveryReaderWhenStoppedOrCut)
{
    const auto file = write ("picture.flac", flacWithPicture (4800, 0xFFFFFF));
    {
        const testing_support::Deadline deadline ("a FLAC reader over a stopped stream", 30.0);
        // Passed on as a bare pointer: the reader owns the stream once it opens, and the `true`
        // has it deleted when opening fails.
        auto* stream = new rig::decoding::RegularFileStream (file, alwaysStop);
        const std::unique_ptr<juce::AudioFormatReader> reader (juce::FlacAudioFormat().createReaderFor (stream, true));
        // Stopped from the first question on, the stream yields no header, so no reader can be
        // made.
        EXPECT_EQ (reader, nullptr);
    }
    {
        const testing_support::Deadline deadline ("a FLAC reader over a cut stream", 30.0);
        // Opened before the file is cut, so the stream starts out with the full length and meets
        // the end earlier than it expects.
        auto* stream = new rig::decoding::RegularFileStream (file);
        // 1 MB lies inside the 16 MB picture, before the first frame of sound.
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 1 << 20), 0);
        // The cut is noticed by reading, not at the moment it happens.
        EXPECT_FALSE (stream->isExhausted());
        // The picture ends the file: the reader opens on what came before, and finds no frame.
        const std::unique_ptr<juce::AudioFormatReader> reader (juce::FlacAudioFormat().createReaderFor (stream, true));
        // Must hold before the next line: the reader owns `stream`, and without a reader it would
        // be deleted already.
        ASSERT_NE (reader, nullptr);
        EXPECT_TRUE (stream->isExhausted());
        juce::AudioBuffer<float> samples (2, 4800);
        // The result does not matter, only that the call returns before the deadline although
        // there is no frame to find.
        reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
    }
}

// A FLAC whose header does not give its length is refused from the header alone, however well its frames decode:
// finding the length would take a decode of the whole file.
TEST_F (ResponseFile, RefusesAnUnknownLengthFromItsHeaderAlone)
{
    const auto file = write ("unknown.flac", flacOfUnknownLength (480000)); // ten seconds of stereo: 1.9 MB
    // Starts after the file is written, so building its 1.9 MB is not counted.
    const testing_support::ScopedAllocationCounter counter;
    const auto started = ReadClock::now();
    const auto response = rig::bounded::readResponse (file, limits);
    const auto took = ReadClock::now() - started;
    EXPECT_EQ (response.refusal, ResponseRefusal::unknownLength);
    // Together with the next bound this rules out a full decode: 480,000 frames of two float
    // channels would ask for 3.84 MB, and even holding the whole file would exceed 1 MB.
    EXPECT_LT (took, std::chrono::milliseconds (10));
    EXPECT_LE (counter.bytesAskedFor(), std::size_t (1) << 20);
}
} // namespace
