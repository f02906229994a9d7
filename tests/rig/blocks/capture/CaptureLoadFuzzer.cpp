// Feeds arbitrary bytes to the capture block as a .nam file, through the block's own load path (the file's checks,
// the parse, the engine's build, its sizing for the host and its warm-up): any input must end in a capture that
// plays or in the block's message, never in a crash, an exception out of the block, a long wait or a large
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
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    static SilentLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    // An empty corpus starts from small models of every architecture, so the run reaches past the JSON in its
    // short time; the real captures come as a seed folder of their own.
    std::vector<std::string> seeds;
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
    static const juce::File file ("/tmp/tarvolen-capture-fuzz-" + juce::String (getpid()) + ".nam");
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
