/*
 * Tests the impulse response block through the interface the rig uses: make it from the registry,
 * prepare it, load a file, process buffers. Most tests write a response of a few taps to a
 * temporary file, load it, and probe the block with a unit impulse, whose output must be those
 * taps scaled. A loaded response may reach the audio side later, so settles repeats the probe
 * until it appears. Others cover refused files, filters, mixing, ramps, allocation, and
 * conversions on another thread. An empty message from loadFile or finishPreparation means no
 * error.
 */
#include "rig/blocks/cabinet/CabIrBlock.h"
#include "nam/stop_question.h"
#include "rig/blocks/cabinet/CabinetParams.h"
#include "rig/model/BlockRegistry.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
// The result of the lookup is dereferenced unchecked, so "ir" must be registered for anything here
// to run.
const rig::BlockType& irType()
{
    return *rig::BlockRegistry::find ("ir");
}

// Taps handed to expectedImpulseOutput must lie below this position, since they are written
// straight into a buffer of this length.
constexpr int probeLength = 256;
constexpr float normalisedEnergy = 0.125f; // the convolution scales the louder channel to this energy

struct Tap
{
    int position;
    float gain;
};
using Taps = std::vector<Tap>;

// The last tap of any channel sets the length for all, with at least one sample. Clearing is
// needed because a new AudioBuffer holds undefined samples. Two taps at one position do not add
// up: the later one replaces the earlier.
juce::AudioBuffer<float> responseOf (const std::vector<Taps>& channels)
{
    int length = 1;
    for (const auto& taps : channels)
        for (const auto& tap : taps)
            length = std::max (length, tap.position + 1);
    juce::AudioBuffer<float> buffer ((int) channels.size(), length);
    buffer.clear();
    for (size_t ch = 0; ch < channels.size(); ++ch)
        for (const auto& tap : channels[ch])
            buffer.setSample ((int) ch, tap.position, tap.gain);
    return buffer;
}

// What a unit impulse on both inputs becomes: each channel's taps (a mono response feeds both), scaled by
// the convolution's normalisation of the louder channel.
juce::AudioBuffer<float> expectedImpulseOutput (const std::vector<Taps>& channels)
{
    double loudest = 0.0;
    for (const auto& taps : channels)
    {
        double energy = 0.0;
        for (const auto& tap : taps)
            energy += (double) tap.gain * tap.gain;
        loudest = std::max (loudest, energy);
    }
    // Dividing by the root of the energy makes the root of the sum of squares 0.125. A single tap
    // of 0.5 has energy 0.25, so the scale is 0.25 and the tap plays at 0.125; a single tap of any
    // other positive gain would play at 0.125 as well.
    const auto scale = (float) (normalisedEnergy / std::sqrt (loudest));
    juce::AudioBuffer<float> out (2, probeLength);
    out.clear();
    // The index is clamped to the last channel, so with a mono response both outputs read channel
    // 0.
    for (int ch = 0; ch < 2; ++ch)
        for (const auto& tap : channels[std::min ((size_t) ch, channels.size() - 1)])
            out.setSample (ch, tap.position, tap.gain * scale);
    return out;
}

juce::AudioBuffer<float> impulse()
{
    juce::AudioBuffer<float> buffer (2, probeLength);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    return buffer;
}

// Values lie in [-0.5, 0.5) and depend only on the seed, so two calls with the same seed and
// length give the same buffer.
juce::AudioBuffer<float> irNoise (int length, int seed = 3)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    return buffer;
}

// Both buffers must be stereo, and b at least as long as a, whose length sets the range compared.
float worstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

void setParam (rig::Block& block, int index, float value)
{
    block.setLiveValue (index, value);
}

void process (rig::Block& block, juce::AudioBuffer<float>& buffer)
{
    block.process (buffer, buffer.getNumSamples(), {});
}

// A new response waits in a hand-over slot until the next audio call takes it: probe with an impulse (ending any
// crossfade by a reset first) until the output passes `check`. The ceiling is generous for loaded machines
// and sanitizers; a passing probe returns at once.
::testing::AssertionResult settles (rig::Block& block, const std::function<bool (const juce::AudioBuffer<float>&)>& check)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
    do
    {
        // The reset also drops the tail of the previous probe, so every impulse is heard from a
        // clean start. The loop tests its deadline last, so at least one probe runs.
        block.reset();
        auto out = impulse();
        process (block, out);
        if (check (out))
            return ::testing::AssertionSuccess();
        juce::Thread::sleep (5);
    } while (juce::Time::getMillisecondCounterHiRes() < deadline);
    return ::testing::AssertionFailure() << "the response never arrived";
}

::testing::AssertionResult settlesTo (rig::Block& block, const juce::AudioBuffer<float>& expected)
{
    // Kept outside the check so that a timeout can report how far off the last probe was.
    float lastDifference = 0.0f;
    auto result = settles (block, [&] (const juce::AudioBuffer<float>& out) {
        lastDifference = worstDifference (out, expected);
        return lastDifference < 1e-5f;
    });
    if (! result)
        result << " (last difference " << lastDifference << ")";
    return result;
}

// Mean power from `start` to the end, in dB. `start` must lie before the end, or the division is
// by zero.
double rmsDb (const juce::AudioBuffer<float>& buffer, int channel, int start)
{
    double sum = 0.0;
    for (int i = start; i < buffer.getNumSamples(); ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return 10.0 * std::log10 (sum / (buffer.getNumSamples() - start));
}

/** A chunk's header as its file declares it, whatever follows. */
juce::MemoryBlock chunkHeader (const char* code, juce::uint32 declaredBytes, bool bigEndian)
{
    juce::MemoryOutputStream out;
    out.write (code, 4);
    // The cast keeps the bit pattern, so sizes above 2^31 such as 0xFFFFFFFE reach the file
    // unchanged. WAV stores sizes with the low byte first, AIFF with the high byte first.
    bigEndian ? out.writeIntBigEndian ((int) declaredBytes) : out.writeInt ((int) declaredBytes);
    return out.getMemoryBlock();
}

/** A 16-bit mono PCM WAV file as a header declares it: `before` (chunks ahead of the format), the format at
    `rate`, and a "data" chunk declaring `declaredBytes` of which `presentBytes` (a ramp) are there. */
juce::MemoryBlock wavFile (const juce::MemoryBlock& before, juce::uint32 rate, juce::uint32 declaredBytes, int presentBytes)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The size counts what follows it: 4 for "WAVE", the extra chunks, 24 for the format chunk
    // with its header, 8 for the data header and the declared samples. It is cut to 32 bits, so a
    // declared 0xFFFFFFFE wraps to 34.
    out.writeInt ((int) (4 + before.getSize() + 24 + 8 + declaredBytes));
    out.write ("WAVE", 4);
    out << before << chunkHeader ("fmt ", 16, false);
    out.writeShort (1); // PCM
    out.writeShort (1);
    out.writeInt ((int) rate);
    // Bytes per second: one channel of two bytes. The product is unsigned, so even the highest
    // rate used here, 2147483647, fits once doubled.
    out.writeInt ((int) (rate * 2u));
    out.writeShort (2);
    out.writeShort (16);
    out << chunkHeader ("data", declaredBytes, false);
    for (int i = 0; i < presentBytes; ++i)
        out.writeByte ((char) (i * 7));
    return out.getMemoryBlock();
}

/** A 16-bit stereo AIFF file whose header declares 10 s at 384 kHz, with 64 bytes of samples. */
juce::MemoryBlock aiffClaimingTenSeconds()
{
    // Ten seconds at 384 kHz is 3,840,000 frames. Each takes 4 bytes (two channels of 16 bits),
    // and the 8 extra bytes are the offset and block size that open the sound chunk.
    constexpr juce::uint32 frames = 3840000, soundBytes = 8 + frames * 4;
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    // 4 for "AIFF", 26 for the COMM chunk with its header, 8 for the SSND header, then the
    // declared sound bytes.
    out.writeIntBigEndian ((int) (4 + 26 + 8 + soundBytes));
    out.write ("AIFF", 4);
    out << chunkHeader ("COMM", 18, true);
    out.writeShortBigEndian (2);
    out.writeIntBigEndian ((int) frames);
    out.writeShortBigEndian (16);
    // 384000 as an 80-bit extended float: 2^18 times 1.46484375.
    out.writeShortBigEndian (16383 + 18);
    // This format stores its leading 1 explicitly in the top bit. 384000 has its highest bit at
    // position 18, so a shift by 45 moves it to position 63; 16383 is the exponent's bias.
    out.writeInt64BigEndian ((juce::int64) ((juce::uint64) 384000 << (63 - 18)));
    out << chunkHeader ("SSND", soundBytes, true);
    out.writeIntBigEndian (0); // offset
    out.writeIntBigEndian (0); // block size
    for (int i = 0; i < 64; ++i)
        out.writeByte ((char) (i * 7));
    return out.getMemoryBlock();
}

// Gives each test its own temporary folder and the steps that lead to a playing block: makeBlock
// prepares one with default settings, makeUncutBlock opens both filters, and makeFlatBlock also
// loads a single tap and waits until it plays. Blocks are prepared for 512 samples, so no test may
// process more in one call.
class CabIrBlockTest : public ::testing::Test
{
protected:

    juce::File writeAudio (const juce::String& name, juce::AudioFormat& format, const juce::AudioBuffer<float>& data,
                           double rate, int bits = 24)
    {
        auto file = folder.getChildFile (name);
        // A FileOutputStream on an existing file appends to it, so an older file of this name has
        // to go first.
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), rate, (unsigned) data.getNumChannels(), bits, {}, 0));
        if (writer == nullptr)
        {
            // A fatal assertion cannot be used in a function that returns a value, so the failure
            // is recorded and the path returned anyway.
            ADD_FAILURE() << "cannot write " << name;
            return file;
        }
        // The writer owns the stream only once it has been created, so the pointer is given up
        // here and not earlier. The writer is destroyed on return, which closes the file before
        // the caller loads it.
        stream.release();
        writer->writeFromAudioSampleBuffer (data, 0, data.getNumSamples());
        return file;
    }

    // Written at 24 bits, where taps such as 0.5, -0.25 or 0.125 are stored exactly.
    juce::File writeWav (const juce::String& name, const std::vector<Taps>& channels, double rate = 48000)
    {
        juce::WavAudioFormat wav;
        return writeAudio (name, wav, responseOf (channels), rate);
    }

    // Blocks come from the catalogue's factory, as the rig makes them.
    std::unique_ptr<rig::Block> makeBlock (double rate = 48000)
    {
        auto block = irType().create();
        block->prepare (rate, 512);
        return block;
    }

    // A block with both cuts off, so that what it plays is the response itself.
    std::unique_ptr<rig::Block> makeUncutBlock (double rate = 48000)
    {
        auto block = makeBlock (rate);
        // At these two ends of their ranges the cuts are out of the path, as
        // CutsShapeTheConvolvedSignal confirms near both ends of the spectrum.
        setParam (*block, rig::impulseParam::lowCut, 20.0f);
        setParam (*block, rig::impulseParam::highCut, 20000.0f);
        return block;
    }

    // A block playing a single-tap response with both cuts off, so its wet path is a gain of 0.125.
    std::unique_ptr<rig::Block> makeFlatBlock (double rate = 48000)
    {
        auto block = makeUncutBlock (rate);
        const Taps single { { 0, 0.5f } };
        EXPECT_EQ (block->loadFile (writeWav ("single.wav", { single }, rate)).portuguese(), "");
        EXPECT_TRUE (settlesTo (*block, expectedImpulseOutput ({ single })));
        return block;
    }

    // Must be declared before `folder`, which is initialised from it.
    testcat::TempFolder temp { "cab-ir" };
    const juce::File folder = temp.folder;
};
} // namespace

TEST_F (CabIrBlockTest, CatalogueBuildsItWithItsDefaults)
{
    const auto block = makeBlock();
    EXPECT_NE (dynamic_cast<rig::CabIrBlock*> (block.get()), nullptr);
    EXPECT_EQ (block->value (rig::impulseParam::lowCut), 80.0f);
    EXPECT_EQ (block->value (rig::impulseParam::highCut), 12000.0f);
    EXPECT_EQ (block->value (rig::impulseParam::level), 0.0f);
    EXPECT_EQ (block->value (rig::impulseParam::mix), 100.0f);
    EXPECT_EQ (block->latencySamples(), 0);
}

TEST_F (CabIrBlockTest, IsTransparentUntilAResponseLoads)
{
    const auto block = makeBlock();
    // Every knob is moved off its default, so a filter, level or mix applied without a response
    // would change the samples. The comparison is exact.
    setParam (*block, rig::impulseParam::lowCut, 500.0f);
    setParam (*block, rig::impulseParam::highCut, 2000.0f);
    setParam (*block, rig::impulseParam::level, -24.0f);
    setParam (*block, rig::impulseParam::mix, 30.0f);
    const auto input = irNoise (512);
    auto buffer = input;
    process (*block, buffer);
    EXPECT_EQ (worstDifference (buffer, input), 0.0f);

    EXPECT_NE (block->loadFile (folder.getChildFile ("missing.wav")).portuguese(), "");
    buffer = input;
    process (*block, buffer);
    EXPECT_EQ (worstDifference (buffer, input), 0.0f) << "a failed load readies nothing";
}

TEST_F (CabIrBlockTest, ConvolvesWithTheResponseFromWavAndAiffFiles)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    struct Case
    {
        const char* name;
        const char* fileName;
        juce::AudioFormat* format;
        int bits;
        std::vector<Taps> channels;
    };
    // The convolution trims leading silence common to all channels, so every response starts with a tap.
    const Case cases[] = {
        { "mono WAV plays on both channels", "mono.wav", &wav, 24, { { { 0, 0.5f }, { 7, -0.25f } } } },
        { "stereo WAV keeps each side's delay and scale", "stereo.wav", &wav, 24,
          { { { 0, 0.5f } }, { { 11, 0.25f }, { 40, -0.125f } } } },
        { "mono AIFF", "mono.aiff", &aiff, 16, { { { 0, 0.25f }, { 3, 0.5f } } } },
        { "stereo AIF", "stereo.aif", &aiff, 24, { { { 2, 0.5f } }, { { 0, 0.125f }, { 5, 0.25f } } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto block = makeUncutBlock();
        const auto file = writeAudio (c.fileName, *c.format, responseOf (c.channels), 48000, c.bits);
        EXPECT_EQ (block->loadFile (file).portuguese(), "");
        EXPECT_EQ (block->getLoadedFile(), file);
        EXPECT_TRUE (settlesTo (*block, expectedImpulseOutput (c.channels)));
    }
}

// Longer responses against the direct sum, with the block's calls split every way a host may split them:
// single samples, the prepared maximum, and odd sizes in between.
TEST_F (CabIrBlockTest, ConvolutionEqualsTheDirectSumForEveryLengthAndSplit)
{
    struct Case
    {
        int length;
        std::vector<int> calls;
    };
    // Each list gives the sizes of successive calls, and its last entry repeats to the end: { 17,
    // 512, 3 } is one call of 17, one of 512, then calls of 3.
    const Case cases[] = {
        { 1, { 1 } }, { 65, { 512 } }, { 1025, { 1 } }, { 1025, { 17, 512, 3 } }, { 12000, { 512 } }, { 12000, { 1, 64, 333 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.length << " taps, calls from " << c.calls[0]);
        juce::AudioBuffer<float> response (2, c.length);
        // Every tap is positive and at least 0.1 x exp (-4), about 0.0018, so no end is quiet
        // enough to be trimmed and the delays stay as written.
        juce::Random random (c.length);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.length; ++i)
                response.setSample (ch, i, (0.1f + random.nextFloat()) * (float) std::exp (-4.0 * i / c.length));
        juce::WavAudioFormat wav;
        const auto block = makeUncutBlock();
        ASSERT_EQ (block->loadFile (writeAudio ("long.wav", wav, response, 48000, 32)).portuguese(), "");
        // The scaling is taken from the block's own helper, so only the convolution is judged by
        // the independent sum below.
        const auto played = rig::ResponseConvolver::responseToPlay (response, 48000, 48000);

        const int total = c.length + 4000;
        // Longer than the response by 4000 samples, so the full tail is heard. No probe comes
        // first: the very first call must already play the response, or the sum would not match.
        const auto input = irNoise (total, 5);
        auto output = input;
        for (int done = 0, call = 0; done < total; ++call)
        {
            const int frames = std::min (total - done, c.calls[std::min ((size_t) call, c.calls.size() - 1)]);
            // The slice points into `output` and owns nothing, so the block works on that buffer
            // in place.
            juce::AudioBuffer<float> slice (output.getArrayOfWritePointers(), 2, done, frames);
            process (*block, slice);
            done += frames;
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            float worst = 0.0f, peak = 0.0f;
            for (int t = 0; t < total; ++t)
            {
                // Plain convolution by definition: each output is the sum of the response at delay
                // d times the input d samples earlier, with silence before the start. The error is
                // judged against the channel's peak, since longer responses give louder sums.
                double sum = 0.0;
                for (int d = 0; d <= t && d < played.getNumSamples(); ++d)
                    sum += (double) played.getSample (ch, d) * input.getSample (ch, t - d);
                peak = std::max (peak, (float) std::abs (sum));
                worst = std::max (worst, std::abs ((float) sum - output.getSample (ch, t)));
            }
            EXPECT_LT (worst, 2e-5f * peak) << "channel " << ch << ", peak " << peak;
        }
    }
}

TEST_F (CabIrBlockTest, RejectsUnusableFilesAndKeepsWhatWasPlaying)
{
    const auto block = makeUncutBlock();
    const std::vector<Taps> good { { { 0, 0.5f }, { 9, 0.5f } } };
    const auto goodFile = writeWav ("good.wav", good);
    ASSERT_EQ (block->loadFile (goodFile).portuguese(), "");

    auto wavNamedText = folder.getChildFile ("response.txt");
    goodFile.copyFileTo (wavNamedText);
    auto garbage = folder.getChildFile ("garbage.wav");
    garbage.replaceWithText ("RIFF? no, just text");
    // Only the first 20 bytes are kept: the 12 of the RIFF header and one chunk header, with no
    // samples.
    auto cutShort = folder.getChildFile ("cut.wav");
    {
        juce::MemoryBlock bytes;
        goodFile.loadFileAsData (bytes);
        cutShort.replaceWithData (bytes.getData(), 20);
    }
    // Opening a FIFO for reading blocks until something writes to it. The load has to recognise it
    // beforehand, or this test would hang instead of failing.
    const auto fifo = folder.getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // A named string, because the table keeps only its c_str() and the text must live as long as
    // the table.
    const auto fifoError = ("Nao e um arquivo comum: " + fifo.getFullPathName()).toStdString();
    const std::vector<Taps> threeChannels { { { 0, 0.5f } }, { { 0, 0.5f } }, { { 0, 0.5f } } };
    // The last tap sets the length: position 80000 makes 80001 samples, one over 10 s at 8 kHz.
    // Position 79999, used at the end of the test, makes exactly 10 s.
    const std::vector<Taps> tenSecondsAndOne { { { 0, 0.5f }, { 80000, 0.1f } } };

    struct Case
    {
        const char* name;
        juce::File file;
        const char* expectedError;
    };
    const Case cases[] = {
        { "missing file", folder.getChildFile ("missing.wav"), "Nao foi possivel abrir o arquivo (removido ou sem permissao de leitura)." },
        { "extension no format takes", wavNamedText, "Nao foi possivel ler o IR (use .wav, .aiff, .flac ou .ogg)." },
        // Named as a WAV: what is wrong with it, not which names to use.
        { "not audio at all", garbage, "O arquivo nao contem audio: nao e WAV, AIFF, FLAC nem Ogg, apesar do nome." },
        { "header cut short", cutShort, "IR incompleto (arquivo cortado): cut.wav" },
        { "a FIFO, which no writer will ever feed", fifo, fifoError.c_str() },
        { "three channels", writeWav ("three.wav", threeChannels), "O IR precisa ser mono ou estereo." },
        { "one sample over 10 s", writeWav ("long.wav", tenSecondsAndOne, 8000), "IR longo demais (maximo 10 s)." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (block->loadFile (c.file).portuguese(), c.expectedError);
        // A refused load must leave the saved path alone, or it would name a file that is not the
        // one playing.
        EXPECT_EQ (block->getLoadedFile(), goodFile);
    }
    EXPECT_TRUE (settlesTo (*block, expectedImpulseOutput (good))) << "the good response still plays";

    const std::vector<Taps> tenSeconds { { { 0, 0.5f }, { 79999, 0.1f } } };
    const auto longest = writeWav ("ten.wav", tenSeconds, 8000);
    EXPECT_EQ (block->loadFile (longest).portuguese(), "") << "exactly 10.0 s loads";
    EXPECT_EQ (block->getLoadedFile(), longest);
}

TEST_F (CabIrBlockTest, AWavCutShortIsRefusedWithAMessageThatNamesIt)
{
    const auto block = makeUncutBlock();
    const std::vector<Taps> taps { { { 0, 0.5f }, { 200, 0.25f } } };
    const auto whole = writeWav ("whole.wav", taps);
    const auto cut = folder.getChildFile ("cut in half.wav");
    {
        juce::MemoryBlock bytes;
        whole.loadFileAsData (bytes);
        // Half the bytes still begin like a proper WAV, but fewer samples are present than the
        // header declares. The message carries the file's name with its spaces, and the earlier
        // response keeps both its path and its sound.
        cut.replaceWithData (bytes.getData(), bytes.getSize() / 2);
    }
    EXPECT_EQ (block->loadFile (whole).portuguese(), "");
    EXPECT_EQ (block->loadFile (cut).portuguese(), "IR incompleto (arquivo cortado): cut in half.wav");
    EXPECT_EQ (block->getLoadedFile(), whole);
    EXPECT_TRUE (settlesTo (*block, expectedImpulseOutput (taps))) << "the whole response still plays";
}

// A header may claim gigabytes in a file of a hundred bytes: the load refuses it before it asks for more memory
// than the file holds, and the response that was playing goes on.
TEST_F (CabIrBlockTest, AHeaderThatClaimsMoreThanItsFileHoldsCostsNoMoreThanTheFile)
{
    const auto block = makeUncutBlock();
    const std::vector<Taps> good { { { 0, 0.5f }, { 9, 0.5f } } };
    const auto goodFile = writeWav ("good.wav", good);
    ASSERT_EQ (block->loadFile (goodFile).portuguese(), "");

    struct Case
    {
        const char* name;
        const char* fileName;
        juce::MemoryBlock bytes;
        const char* expectedError;
    };
    // The first two rows also exceed the highest rate, yet expect the message for a cut file:
    // completeness is judged before the rate. Only the last row, whose 64 bytes are all present,
    // reaches the rate limit.
    const Case cases[] = {
        { "16-bit mono at 400 MHz declaring 800,000,000 bytes, 64 there (108 bytes)", "claims 800 MB.wav",
          wavFile ({}, 400000000, 800000000u, 64), "IR incompleto (arquivo cortado): claims 800 MB.wav" },
        { "the highest rate declaring 0xFFFFFFFE bytes", "claims 4 GB.wav", wavFile ({}, 2147483647u, 0xFFFFFFFEu, 64),
          "IR incompleto (arquivo cortado): claims 4 GB.wav" },
        { "a metadata chunk declaring 2 GB before the format", "claims 2 GB of notes.wav",
          wavFile (chunkHeader ("bext", 0x7FFFFFF0u, false), 48000, 64, 64), "IR incompleto (arquivo cortado): claims 2 GB of notes.wav" },
        { "AIFF declaring 10 s of stereo at 384 kHz, 64 bytes there", "claims 10 s.aiff", aiffClaimingTenSeconds(),
          "IR incompleto (arquivo cortado): claims 10 s.aiff" },
        { "a whole file at 400 kHz", "too fast.wav", wavFile ({}, 400000, 64, 64), "Taxa do IR alta demais (maximo 384 kHz)." },
    };
    // The format readers' own objects and the message: about a kilobyte.
    constexpr std::size_t readerBytes = 8 * 1024;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.fileName);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        juce::String error;
        std::size_t bytesAskedFor = 0;
        {
            // The inner scope keeps the count to the load and its message, since the test's own
            // checks allocate too.
            const testing_support::ScopedAllocationCounter counter;
            error = block->loadFile (file).portuguese();
            bytesAskedFor = counter.bytesAskedFor();
        }
        EXPECT_EQ (error, c.expectedError);
        // For the 108-byte file the ceiling is 108 + 8192 = 8300 bytes, against the 800,000,000
        // its header declares.
        EXPECT_LE (bytesAskedFor, (std::size_t) file.getSize() + readerBytes);
        EXPECT_EQ (block->getLoadedFile(), goodFile);
    }
    EXPECT_TRUE (settlesTo (*block, expectedImpulseOutput (good))) << "the good response still plays";

    // The limit is inclusive: 384 kHz itself loads, where 400 kHz was refused.
    const auto fastest = folder.getChildFile ("fastest.wav");
    const auto fastestBytes = wavFile ({}, 384000, 64, 64);
    ASSERT_TRUE (fastest.replaceWithData (fastestBytes.getData(), fastestBytes.getSize()));
    EXPECT_EQ (block->loadFile (fastest).portuguese(), "") << "384 kHz loads";
}

TEST_F (CabIrBlockTest, CutsShapeTheConvolvedSignal)
{
    struct Case
    {
        const char* name;
        double rate;
        float lowCutHz, highCutHz;
        double sineHz, expectedDb, toleranceDb;
    };
    // At its corner a cut passes half the power, which is -3.01 dB. The last row shows the upper
    // limit of the high cut, 0.49 of the sample rate: 32000 x 0.49 = 15680 Hz, whatever higher
    // value the knob holds.
    const Case cases[] = {
        { "both cuts off at their extremes, deep bass", 48000, 20, 20000, 25, 0.0, 0.01 },
        { "both cuts off at their extremes, top treble", 48000, 20, 20000, 19000, 0.0, 0.01 },
        { "low cut at its corner", 48000, 200, 20000, 200, -3.01, 0.05 },
        { "low cut leaves the treble", 48000, 200, 20000, 5000, 0.0, 0.05 },
        { "high cut at its corner", 48000, 20, 2000, 2000, -3.01, 0.05 },
        { "high cut leaves the bass", 48000, 20, 2000, 100, 0.0, 0.05 },
        { "at 32 kHz a 19 kHz high cut sits at 15680 Hz", 32000, 20, 19000, 15680, -3.01, 0.05 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto block = makeFlatBlock (c.rate);
        setParam (*block, rig::impulseParam::lowCut, c.lowCutHz);
        setParam (*block, rig::impulseParam::highCut, c.highCutHz);
        const int length = (int) c.rate; // one second, measured over its second half
        juce::AudioBuffer<float> signal (2, length);
        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < 2; ++ch)
                signal.setSample (ch, i, (float) std::sin (2.0 * M_PI * c.sineHz * i / c.rate));
        const double inputDb = rmsDb (signal, 0, length / 2);
        // The block was prepared for 512 samples, so the second is fed in slices; at 48 kHz that
        // is 93 full ones and a last one of 384.
        for (int start = 0; start < length; start += 512)
        {
            juce::AudioBuffer<float> slice (signal.getArrayOfWritePointers(), 2, start, std::min (512, length - start));
            process (*block, slice);
        }
        // The single tap alone lowers the signal by about 18.06 dB. Taking that off, with the
        // input's level over the same half second, leaves what the cuts do.
        const double wetDb = 20.0 * std::log10 (normalisedEnergy);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (rmsDb (signal, ch, length / 2) - inputDb - wetDb, c.expectedDb, c.toleranceDb);
    }
}

TEST_F (CabIrBlockTest, HighCutAboveTheDesignLimitIsDesignedAtTheLimit)
{
    const auto atLimit = makeFlatBlock (32000);
    const auto above = makeFlatBlock (32000);
    setParam (*atLimit, rig::impulseParam::highCut, 15680.0f);
    setParam (*above, rig::impulseParam::highCut, 19000.0f);
    // Both blocks get the same noise and must agree to the bit, which holds only if the two
    // settings lead to the same filter.
    auto a = irNoise (512);
    auto b = a;
    process (*atLimit, a);
    process (*above, b);
    EXPECT_EQ (worstDifference (a, b), 0.0f);
}

TEST_F (CabIrBlockTest, MixesDryAndWetAndAppliesTheLevel)
{
    struct Case
    {
        const char* name;
        float mixPercent, levelDb;
        float expectedGain; // of the input, with the wet path at 0.125
    };
    // The level acts on the sum of dry and wet: at 50 % and -6 dB the gain is (0.5 x 0.125 + 0.5)
    // x 0.5012, about 0.282. The row "dry with level" shows that the dry path is scaled too, 6 dB
    // being a factor of 1.995.
    const Case cases[] = {
        { "fully wet", 100, 0, 0.125f },
        { "fully dry", 0, 0, 1.0f },
        { "dry with level", 0, 6, 1.9952623f },
        { "half and half, quieter", 50, -6, (0.0625f + 0.5f) * 0.5011872f },
        { "level at its floor", 100, -24, 0.125f * 0.0630957f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto block = makeFlatBlock();
        setParam (*block, rig::impulseParam::mix, c.mixPercent);
        setParam (*block, rig::impulseParam::level, c.levelDb);
        for (int i = 0; i < 10; ++i) // 100 ms: past the 30 ms ramps
        {
            auto settle = irNoise (480, i);
            process (*block, settle);
        }
        const auto input = irNoise (512, 99);
        auto output = input;
        process (*block, output);
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                worst = std::max (worst, std::abs (output.getSample (ch, i) - input.getSample (ch, i) * c.expectedGain));
        EXPECT_LT (worst, 1e-5f);
    }
}

TEST_F (CabIrBlockTest, LevelRampsLinearlyOver30Milliseconds)
{
    const auto block = makeFlatBlock (48000);
    setParam (*block, rig::impulseParam::mix, 0.0f); // dry only, so the output is the input times the level ramp
    // Four buffers are 2048 samples, longer than a ramp of 1440, so the mix has arrived before the
    // level starts to move.
    for (int i = 0; i < 4; ++i)
    {
        auto steady = irNoise (512, i);
        process (*block, steady);
    }

    setParam (*block, rig::impulseParam::level, -24.0f);
    // With a constant input of 1 the output is the gain itself, sample by sample.
    juce::AudioBuffer<float> ones (2, 2048);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, 2048);
    for (int start = 0; start < 2048; start += 512)
    {
        juce::AudioBuffer<float> slice (ones.getArrayOfWritePointers(), 2, start, 512);
        process (*block, slice);
    }

    constexpr int rampLength = 1440; // floor (48000 x 0.03)
    constexpr float floorGain = 0.0630957f; // -24 dB, the knob's floor
    // The first sample has already moved one step, hence i + 1. At 359 a quarter of the ramp is
    // done: 1 - 0.9369 x 0.25 = 0.766. The later points fall in the second and third buffers, so
    // the ramp must carry on across calls. It lands on the floor at sample 1439.
    for (int i : { 0, 359, 719, 1438 })
        EXPECT_NEAR (ones.getSample (1, i), 1.0f - (1.0f - floorGain) * (float) (i + 1) / rampLength, 3e-5f) << i;
    for (int i = rampLength - 1; i < 2048; ++i)
        ASSERT_NEAR (ones.getSample (0, i), floorGain, 1e-6f) << i;
}

// A conversion of a long response takes seconds: the prepare (on the message thread) leaves it to a load thread,
// and the response that played plays on meanwhile.
TEST_F (CabIrBlockTest, RateChangesConvertFromTheFileEveryTimeOnALoadThread)
{
    const std::vector<Taps> response { { { 0, 0.5f }, { 3, -0.25f }, { 20, 0.125f } } };
    const auto file = writeWav ("rates.wav", response);
    const auto block = makeUncutBlock (48000);
    ASSERT_EQ (block->loadFile (file).portuguese(), "");
    ASSERT_TRUE (settlesTo (*block, expectedImpulseOutput (response)));
    EXPECT_FALSE (block->preparationLeft());

    // Only marks the conversion as left. finishPreparation then does it, here on the test's own
    // thread for simplicity of order.
    block->prepare (44100, 512);
    ASSERT_TRUE (block->preparationLeft());
    EXPECT_TRUE (settlesTo (*block, expectedImpulseOutput (response))) << "the 48 kHz response plays on until converted";
    EXPECT_EQ (block->finishPreparation().portuguese(), "");
    EXPECT_FALSE (block->preparationLeft());
    // The taps at 3 and 20 move to 2.76 and 18.4 and spread over their neighbours, so the check
    // asks only for a clear difference from the old output.
    EXPECT_TRUE (settles (*block, [&] (const juce::AudioBuffer<float>& out) {
        return worstDifference (out, expectedImpulseOutput (response)) > 1e-3f;
    })) << "at 44.1 kHz the taps fall between samples";

    // Converting the 44.1 kHz version back would not return the original taps within 1e-5, so this
    // passes only when the file's own samples are used.
    block->prepare (48000, 512);
    EXPECT_EQ (block->finishPreparation().portuguese(), "");
    EXPECT_TRUE (settlesTo (*block, expectedImpulseOutput (response))) << "back at 48 kHz the file's own samples play";
}

// Where a long conversion runs, told by when things happen: a 10 s response at 384 kHz takes far longer to convert
// for 48 kHz than a prepare may keep the message thread, so the prepare leaves it to a load thread and returns at once,
// and the response that played goes on playing, buffer after buffer, until the converted one takes over.
TEST_F (CabIrBlockTest, ALongConversionRunsOnALoadThreadWhileTheOldResponsePlaysOn)
{
    constexpr double fileRate = 384000.0;
    juce::AudioBuffer<float> samples (1, (int) (10.0 * fileRate));
    samples.clear();
    samples.setSample (0, 0, 0.5f);
    juce::WavAudioFormat wav;
    // Prepared at the file's own rate, so that the load itself converts nothing and the long
    // conversion is left for the later prepare.
    const auto block = makeUncutBlock (fileRate);
    ASSERT_EQ (block->loadFile (writeAudio ("long.wav", wav, samples, fileRate, 16)).portuguese(), "");
    const auto old = expectedImpulseOutput ({ { { 0, 0.5f } } });
    ASSERT_TRUE (settlesTo (*block, old));

    const auto msSince = [] (double start) { return juce::Time::getMillisecondCounterHiRes() - start; };
    const double prepareStart = juce::Time::getMillisecondCounterHiRes();
    block->prepare (48000, 512);
    EXPECT_LT (msSince (prepareStart), 50.0) << "the prepare converted on the calling thread";
    ASSERT_TRUE (block->preparationLeft());

    // The loader sets this last. conversionMs is a plain variable, read only after the join, so
    // the two threads never touch it at once.
    std::atomic<bool> finished { false };
    double conversionMs = 0.0;
    std::thread loading ([&] {
        const double start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (block->finishPreparation().portuguese(), "");
        conversionMs = msSince (start);
        finished = true;
    });
    std::vector<juce::AudioBuffer<float>> heard;
    // This thread plays the audio side while the loader converts. Each pass starts from a reset
    // and a fresh impulse, so every stored buffer shows which response was in force at that
    // moment.
    while (! finished.load())
    {
        block->reset();
        auto out = impulse();
        process (*block, out);
        heard.push_back (out);
        juce::Thread::sleep (5);
    }
    loading.join();
    EXPECT_GT (conversionMs, 100.0) << "the conversion was meant to take long";

    ASSERT_TRUE (settles (*block, [&] (const juce::AudioBuffer<float>& out) { return worstDifference (out, old) > 1e-3f; }))
        << "the response converted for 48 kHz never took over";
    block->reset(); // past the crossfade the first buffer after the hand-over plays
    auto converted = impulse();
    process (*block, converted);

    // The buffer that takes the converted response over crossfades from the old one; every buffer before it plays
    // the old response, every one after it the new.
    ASSERT_FALSE (heard.empty());
    // The index of the first buffer that no longer matches the old response. It may be the
    // crossfade, so it is not compared with either. If the new response arrived after the last
    // stored buffer, the index equals the size and the loop below has nothing to check.
    size_t handOver = 0;
    while (handOver < heard.size() && worstDifference (heard[handOver], old) < 1e-6f)
        ++handOver;
    EXPECT_GT (handOver, 0u) << "the old response stopped with the prepare";
    for (size_t i = handOver + 1; i < heard.size(); ++i)
        ASSERT_LT (worstDifference (heard[i], converted), 1e-6f) << "buffer " << i << " of " << heard.size() << " played neither response";
}

bool stopAtOnce()
{
    return true;
}

TEST_F (CabIrBlockTest, AConversionForANewRateStopsWhenTheLoadIsLeft)
{
    const std::vector<Taps> response { { { 0, 0.5f }, { 3, -0.25f }, { 20, 0.125f } } };
    const auto block = makeUncutBlock (48000);
    ASSERT_EQ (block->loadFile (writeWav ("left.wav", response)).portuguese(), "");
    block->prepare (44100, 512);
    {
        // The question is in force only while this object lives, so the braces limit it to this
        // one call. Leaving a conversion is not an error, hence the empty message.
        const nam::StopQuestion::InForce left (&stopAtOnce);
        EXPECT_EQ (block->finishPreparation().portuguese(), "");
    }
    EXPECT_TRUE (settlesTo (*block, expectedImpulseOutput (response))) << "nothing converted: the old response plays on";
}

TEST_F (CabIrBlockTest, RealStereoRoomResponseLoadsAndPlays)
{
    const auto file = juce::File (TARVOLEN_TESTDATA).getChildFile ("ir/room-stereo-48k-24bit.wav");
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    const auto block = makeBlock (44100);
    EXPECT_EQ (block->loadFile (file).portuguese(), "");
    EXPECT_EQ (block->getLoadedFile(), file);
    // An empty block passes its input through, so sound on both sides is not enough: the output
    // must also differ from the impulse itself.
    EXPECT_TRUE (settles (*block, [] (const juce::AudioBuffer<float>& out) {
        return out.getRMSLevel (0, 0, probeLength) > 1e-4f && out.getRMSLevel (1, 0, probeLength) > 1e-4f
               && worstDifference (out, impulse()) > 1e-2f;
    }));

    auto signal = irNoise (512);
    for (int i = 0; i < 100; ++i)
    {
        signal = irNoise (512, i);
        process (*block, signal);
    }
    float left = 0.0f, right = 0.0f, difference = 0.0f;
    for (int i = 0; i < 512; ++i)
    {
        // Checked before the maxima, because std::max (left, NaN) returns left and a broken sample
        // would go unnoticed.
        ASSERT_TRUE (std::isfinite (signal.getSample (0, i)) && std::isfinite (signal.getSample (1, i)));
        left = std::max (left, std::abs (signal.getSample (0, i)));
        right = std::max (right, std::abs (signal.getSample (1, i)));
        difference = std::max (difference, std::abs (signal.getSample (0, i) - signal.getSample (1, i)));
    }
    EXPECT_GT (left, 1e-3f);
    EXPECT_GT (right, 1e-3f);
    EXPECT_GT (difference, 1e-4f) << "the room is not the same on both sides";
}

TEST_F (CabIrBlockTest, ProcessingAllocatesNothingWhileAResponseArrives)
{
    const auto block = makeBlock (48000);
    ASSERT_EQ (block->loadFile (writeWav ("alloc.wav", { { { 0, 0.5f }, { 30, 0.25f } } })).portuguese(), "");
    auto buffer = irNoise (512);

    // Counting starts after the load and the buffer, which may allocate. No probe comes first, so
    // the arrival of the response falls inside the count, as do the changes of cut, level and mix
    // at passes 30 and 45.
    testing_support::ScopedAllocationCounter counter;
    for (int i = 0; i < 60; ++i)
    {
        setParam (*block, rig::impulseParam::lowCut, i < 30 ? 80.0f : 150.0f);
        setParam (*block, rig::impulseParam::level, i < 30 ? 0.0f : -6.0f);
        setParam (*block, rig::impulseParam::mix, i < 45 ? 100.0f : 60.0f);
        process (*block, buffer);
        juce::Thread::sleep (2);
    }
    EXPECT_EQ (counter.count(), 0u);
}

// Several loads of one block overlap on the rig's loader threads while the audio thread runs: whichever
// response ends up playing, the saved path must name it.
TEST_F (CabIrBlockTest, OverlappingLoadsLeaveThePathOfTheResponseThatPlays)
{
    const std::vector<Taps> first { { { 0, 0.5f }, { 5, 0.5f } } };
    const std::vector<Taps> second { { { 0, 0.5f }, { 17, 0.5f } } };
    const auto firstFile = writeWav ("first.wav", first);
    const auto secondFile = writeWav ("second.wav", second);

    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE (round);
        const auto block = makeUncutBlock();

        std::atomic<bool> loading { true };
        std::thread audio ([&] {
            auto buffer = irNoise (256);
            while (loading.load())
            {
                process (*block, buffer);
                std::this_thread::yield();
            }
        });
        std::vector<std::thread> loaders;
        // Thread and pass together pick the file: thread 0 loads first, second, first while thread
        // 1 loads second, first, second, so different files compete.
        for (int t = 0; t < 4; ++t)
            loaders.emplace_back ([&, t] {
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ (block->loadFile ((t + i) % 2 == 0 ? firstFile : secondFile).portuguese(), "");
            });
        // The loaders end while audio still runs. The audio thread is stopped next, because the
        // probes in settlesTo call process from this thread and two must not do so at once.
        for (auto& loader : loaders)
            loader.join();
        loading = false;
        audio.join();

        // Either file may win. What matters is that the saved path and the response heard belong
        // together.
        const bool savedFirst = block->getLoadedFile() == firstFile;
        ASSERT_TRUE (savedFirst || block->getLoadedFile() == secondFile);
        EXPECT_TRUE (settlesTo (*block, expectedImpulseOutput (savedFirst ? first : second)));
    }
}
