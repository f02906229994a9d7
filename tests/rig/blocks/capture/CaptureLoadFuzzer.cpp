// Feeds arbitrary bytes to the capture block as a file with the extension given at compile time (.nam, or .wav for an
// impulse response read by the program's own bounded reader), through the block's own load path (the file's checks,
// the parse or the read, the engine's build, its sizing for the host and its warm-up): any input must end in a capture
// that plays or in the block's message, never in a crash, an exception out of the block, a long wait or a large
// allocation. A capture that loads plays two buffers.
#include "rig/blocks/capture/NamAmpBlock.h"
#include "rig/model/BlockRegistry.h"
#include "tests/nam/NamTestSupport.h"
#include "tests/support/FuzzCorpus.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace
{
/** The block logs each refused file with the engine's message: thousands of lines a second here. */
class SilentLogger : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

const bool readsWav = std::string (TARVOLEN_FUZZ_EXTENSION) == ".wav";

/** Small WAV files of the encodings a capture block reads as an impulse response. */
std::vector<std::string> wav_seeds()
{
    std::vector<std::string> seeds;
    const auto add = [&seeds] (const std::vector<std::uint8_t>& file) { seeds.emplace_back (file.begin(), file.end()); };
    add (nam_test::pcm16_wav (1, 48000, { 1000, -2000, 3000 }));
    add (nam_test::pcm16_wav (2, 44100, { 1, 2, 3, 4 }));
    nam_test::Bytes floatChunks = nam_test::chunk ("fmt ", nam_test::plain_format (3, 1, 96000, 32).data);
    floatChunks.raw (nam_test::chunk ("LIST", { 'i', 'n', 'f' }).data);
    floatChunks.raw (nam_test::chunk ("data", nam_test::Bytes {}.u32 (0x3F000000u).u32 (0xBF000000u).data).data);
    add (nam_test::riff (floatChunks));
    // Samples at the edge of float's range: finite, but any sum of them is not.
    nam_test::Bytes hugeChunks = nam_test::chunk ("fmt ", nam_test::plain_format (3, 1, 48000, 32).data);
    hugeChunks.raw (nam_test::chunk ("data", nam_test::Bytes {}.u32 (0x7F61B1E6u).u32 (0xFF61B1E6u).u32 (0x7F61B1E6u).data).data);
    add (nam_test::riff (hugeChunks));

    nam_test::Bytes extensible = nam_test::plain_format (0xFFFE, 2, 48000, 24);
    extensible.u16 (22).u16 (24).u32 (3).u32 (1).raw ({ 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 });
    nam_test::Bytes extensibleChunks = nam_test::chunk ("fmt ", extensible.data);
    extensibleChunks.raw (nam_test::chunk ("data", std::vector<std::uint8_t> (12, 0x40)).data);
    add (nam_test::riff (extensibleChunks));
    return seeds;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    static SilentLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    // An empty corpus starts from small models of every architecture, so the run reaches past the JSON in its
    // short time; the real captures come as a seed folder of their own.
    std::vector<std::string> seeds;
    if (readsWav)
        seeds = wav_seeds();
    else
        for (const auto& model : nam_test::small_models())
            seeds.push_back (model.dump());
    for (int i = 1; i < *argc; ++i)
        if ((*argv)[i][0] != '-')
        {
            testing_support::seedEmptyCorpus ((*argv)[i], seeds);
            break; // the first folder is the corpus; the others are only read
        }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const juce::File file ("/tmp/tarvolen-capture-fuzz-" + juce::String (getpid()) + TARVOLEN_FUZZ_EXTENSION);
    {
        std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));
    }

    static const auto* type = rig::BlockRegistry::find ("nam");
    rig::NamAmpBlock block (*type);
    block.prepare (48000.0, 64);
    if (block.loadFile (file).portuguese().isEmpty())
    {
        juce::AudioBuffer<float> buffer (2, 64);
        for (int pass = 0; pass < 2; ++pass)
        {
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.25f, 64);
            block.process (buffer, 64, {});
        }
    }
    return 0;
}
