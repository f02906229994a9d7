#include "rig/bounded/VorbisSetup.h"

#include "rig/bounded/ResponseFile.h"
#include "tests/support/CompressedResponseBytes.h"
#include "tests/support/Deadline.h"
#include "tests/support/TempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstring>

namespace rig::bounded
{
void PrintTo (VorbisSetup::Verdict verdict, std::ostream* out)
{
    *out << (verdict == VorbisSetup::Verdict::fits ? "fits" : verdict == VorbisSetup::Verdict::tooMuchWork ? "tooMuchWork" : "unreadable");
}
} // namespace rig::bounded

namespace
{
using namespace testing_support::compressedBytes;
using rig::bounded::ResponseRefusal;
using rig::bounded::VorbisSetup;

/** A decaying tone of `frames` frames as JUCE's Ogg writer (libvorbis) writes it at `rate` and `quality` (0-10, q0
    to q10), with a comment of `commentBytes` bytes. */
Bytes vorbisAt (double rate, int channels, int quality, int frames, int commentBytes = 0)
{
    juce::StringPairArray comments;
    if (commentBytes > 0)
        comments.set (juce::OggVorbisAudioFormat::id3comment, juce::String::repeatedString ("x", commentBytes));
    juce::AudioBuffer<float> tone (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            tone.setSample (ch, i, 0.5f * std::sin (0.01f * (float) (i * (ch + 1))) * std::exp (-3.0f * (float) i / (float) frames));
    Bytes file;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::OggVorbisAudioFormat().createWriterFor (
            new juce::MemoryOutputStream (file, false), rate, (unsigned) channels, 16, comments, quality));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (tone, 0, frames);
    }
    return file;
}

VorbisSetup::Verdict walk (const Bytes& file)
{
    juce::MemoryInputStream in (file, false);
    return VorbisSetup::walk (in);
}

/** `file` with the sync of its first codebook ("BCV") broken. */
Bytes withoutCodebookSync (Bytes file)
{
    auto* bytes = static_cast<std::uint8_t*> (file.getData());
    auto* sync = static_cast<std::uint8_t*> (::memmem (bytes, file.getSize(), "BCV", 3));
    EXPECT_NE (sync, nullptr);
    if (sync != nullptr)
        *sync = 0;
    return file;
}

/** `file` with zero bytes after it up to `bytes`, as a long stream's audio pages would follow its headers. */
Bytes paddedTo (Bytes file, size_t bytes)
{
    file.ensureSize (bytes, true);
    return file;
}

/** A stream that counts the reads it is asked for, as each read of a file is a system call. */
class CountedReads final : public juce::MemoryInputStream
{
public:
    explicit CountedReads (const Bytes& bytes) : juce::MemoryInputStream (bytes, false) {}
    int read (void* destination, int bytes) override
    {
        ++reads;
        return juce::MemoryInputStream::read (destination, bytes);
    }
    int reads = 0;
};

// libvorbis's setups, at every quality JUCE's writer offers and at every rate it encodes, declare what their sound
// needs: each fits, however short the file.
TEST (VorbisSetup, EveryRealEncodersSetupFits)
{
    for (const double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const int channels : { 1, 2 })
            for (int quality = 0; quality <= 10; ++quality)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channels, q" + juce::String (quality));
                EXPECT_EQ (walk (vorbisAt (rate, channels, quality, 256)), VorbisSetup::Verdict::fits);
            }
}

TEST (VorbisSetup, RefusesWhatNoDecoderTakesAndWhatDeclaresFarMoreThanItsSize)
{
    const auto ordered = oggOfOrderedCodebooks (2, 8, true);
    struct Case
    {
        const char* name;
        Bytes content;
        VorbisSetup::Verdict expected;
    };
    const Case cases[] = {
        { "2 ordered codebooks of 255 entries", ordered, VorbisSetup::Verdict::fits },
        // The setup then starts pages after the first, wherever the comment's last page ends.
        { "libvorbis's setup after a comment of 200 KB", vorbisAt (48000.0, 2, 5, 256, 200000), VorbisSetup::Verdict::fits },
        { "255 ordered codebooks of 2^16-1 entries in 3.5 KB", oggOfOrderedCodebooks (255, 16, true), VorbisSetup::Verdict::tooMuchWork },
        { "one ordered codebook of 2^20-1 entries in 190 bytes", oggOfOrderedCodebooks (1, 20, true), VorbisSetup::Verdict::tooMuchWork },
        { "256 codebooks of 2^23-1 entries, cut after them", oggOfOrderedCodebooks (256, 23, false), VorbisSetup::Verdict::tooMuchWork },
        // A lookup of type 1 holds the largest count of values whose power of the book's dimensions is at most its
        // entries: read one more or one fewer, and the walk loses its place before the framing bit.
        { "a 2-dimensional codebook of 255 entries and 15 values", oggOfOrderedCodebooks (2, 8, true, 2, 15), VorbisSetup::Verdict::fits },
        { "a 3-dimensional codebook of 255 entries and 6 values", oggOfOrderedCodebooks (2, 8, true, 3, 6), VorbisSetup::Verdict::fits },
        { "a 3-dimensional codebook of 255 entries and 7 values", oggOfOrderedCodebooks (2, 8, true, 3, 7), VorbisSetup::Verdict::unreadable },
        // Its count of values has no end: a walk that counts up to it never returns.
        { "a codebook of no dimensions with a lookup", oggOfOrderedCodebooks (1, 8, true, 0, 1), VorbisSetup::Verdict::unreadable },
        { "a 1-dimensional codebook of 2^17-1 entries and as many values", oggOfOrderedCodebooks (1, 17, true, 1, (1 << 17) - 1),
          VorbisSetup::Verdict::fits },
        // Past the bound only through what each book's entries do not say: its dimensions, its lookup's values,
        // the floors' tables. Under it, where only the entries are counted.
        { "a 3-dimensional codebook of 2^18-1 entries", oggOfOrderedCodebooks (1, 18, true, 3), VorbisSetup::Verdict::tooMuchWork },
        { "a 1-dimensional codebook of 2^18-1 entries and as many values", oggOfOrderedCodebooks (1, 18, true, 1, (1 << 18) - 1),
          VorbisSetup::Verdict::tooMuchWork },
        { "a codebook of 2^18-1 entries and 8 floors of type 0", oggOfOrderedCodebooks (1, 18, true, 1, -1, 8),
          VorbisSetup::Verdict::tooMuchWork },
        { "a codebook of 2^17-1 entries and 3 floors of type 0", oggOfOrderedCodebooks (1, 17, true, 1, -1, 3),
          VorbisSetup::Verdict::fits },
        // Sixteen times any real encoder's books is too much in a file of any size.
        { "16 codebooks of 2^19-1 entries in a file of 1 MB", paddedTo (oggOfOrderedCodebooks (16, 19, true), 1 << 20),
          VorbisSetup::Verdict::tooMuchWork },
        { "2 codebooks of 255 entries, cut after them", oggOfOrderedCodebooks (2, 8, false), VorbisSetup::Verdict::unreadable },
        { "a codebook whose sync is wrong", withoutCodebookSync (ordered), VorbisSetup::Verdict::unreadable },
        { "only an identification page", oggOpusStart(), VorbisSetup::Verdict::unreadable },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (walk (c.content), c.expected);
    }
}

// A setup of hundreds of kilobytes is read a window at a time: a read for every byte of it made a walk of a large
// setup cost seconds of system calls, before any decoder started.
TEST (VorbisSetup, ReadsALargeSetupInWindowsNotBytes)
{
    const auto content = oggOfOrderedCodebooks (1, 17, true, 1, (1 << 17) - 1); // 16 KB of lookup values
    CountedReads in (content);
    EXPECT_EQ (VorbisSetup::walk (in), VorbisSetup::Verdict::fits);
    EXPECT_LE (in.reads, 8) << "for " << content.getSize() << " bytes";
}

// Sixteen files of a few kilobytes that each ask a decoder for 16 million codebook entries, as a preset holds
// them: each is refused by the header walk, before any decoding process starts.
TEST (VorbisSetup, SixteenFilesOfHugeSetupsAreRefusedUndecoded)
{
    testcat::TempFolder temp { "vorbis-setup" };
    const auto content = oggOfOrderedCodebooks (255, 16, true);
    EXPECT_LE (content.getSize(), 3584u);
    const testing_support::Deadline deadline ("sixteen hostile setups", 60.0);
    for (int i = 0; i < 16; ++i)
    {
        const auto file = temp.folder.getChildFile ("huge-" + juce::String (i) + ".ogg");
        ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
        EXPECT_EQ (rig::bounded::readResponse (file, rig::bounded::blockResponseLimits).refusal, ResponseRefusal::excessiveSetup);
    }
}
} // namespace
