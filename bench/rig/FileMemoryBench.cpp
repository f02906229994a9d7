// What a large file costs in memory: the resident peak while a block loads it, above where the process stood
// before, and what stays resident once the block is gone, against the file's own size. The files are the largest
// each kind of block takes: a Linear capture of two million taps (59 MB of text), a response of 10 s of stereo at
// 384 kHz in 32-bit floats (29 MB), and the largest real WaveNet of the shared test captures. Each runs once, in a
// process of its own (--benchmark_filter), since glibc keeps what one load freed for the next.

#include "rig/model/Block.h"
#include "rig/model/BlockRegistry.h"
#include "rig/model/FreedMemory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <memory>
#include <thread>
#include <vector>

namespace
{
/** A field of this process's status in MiB ("VmRSS", "VmHWM"). */
double statusMiB (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field + ":", 0) == 0)
            return std::stod (line.substr (field.size() + 1)) / 1024.0;
    return 0.0;
}

/** Five seconds of the message thread's ticks, as far as memory goes: the rig gives back what the blocks that went
    held on each (`Rig::freePlayedOut`, from the processor's timer). */
void waitFiveSecondsOfTicks()
{
    for (int tick = 0; tick < 100; ++tick)
    {
        rig::returnNotedMemory();
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
}

/** This process's own folder of generated files, gone when the process ends: a run writes 75 MB. */
juce::File folder()
{
    struct Folder
    {
        Folder() { file.createDirectory(); }
        ~Folder() { file.deleteRecursively(); }
        juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("tarvolen-file-memory-" + juce::String (getpid()));
    };
    static const Folder made;
    return made.file;
}

juce::File linearCapture()
{
    const auto file = folder().getChildFile ("linear-2M.nam");
    if (file.existsAsFile())
        return file;
    constexpr int taps = 2'000'000;
    juce::Random random (5);
    std::ofstream out (file.getFullPathName().toStdString());
    out << R"({"version": "0.5.4", "architecture": "Linear", "config": {"receptive_field": )" << taps
        << R"(, "bias": false}, "weights": [)";
    char number[40];
    for (int i = 0; i < taps; ++i)
    {
        // A decaying tail of small values, written as a trainer writes floats: full precision.
        const double v = (random.nextDouble() - 0.5) * 0.2 * std::exp (-(double) i / 200000.0);
        std::snprintf (number, sizeof number, "%s%.17g", i > 0 ? ", " : "", v);
        out << number;
    }
    out << "]}";
    return file;
}

juce::File largestResponse()
{
    const auto file = folder().getChildFile ("response-10s-384k.wav");
    if (file.existsAsFile())
        return file;
    constexpr int rate = 384000, frames = 10 * rate, channels = 2;
    juce::Random random (9);
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary);
    const auto u32 = [&] (std::uint32_t v) { out.write (reinterpret_cast<const char*> (&v), 4); };
    const auto u16 = [&] (std::uint16_t v) { out.write (reinterpret_cast<const char*> (&v), 2); };
    const std::uint32_t dataBytes = (std::uint32_t) frames * channels * 4;
    out.write ("RIFF", 4);
    u32 (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    u32 (16);
    u16 (3);
    u16 (channels);
    u32 (rate);
    u32 (rate * channels * 4);
    u16 (channels * 4);
    u16 (32);
    out.write ("data", 4);
    u32 (dataBytes);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const float v = (float) ((random.nextDouble() - 0.5) * std::exp (-(double) i / (0.5 * rate)));
            out.write (reinterpret_cast<const char*> (&v), 4);
        }
    return file;
}

juce::File largestWaveNet()
{
    return juce::File (TARVOLEN_TESTDATA).getChildFile ("nam/wide-24.nam");
}

/** Loads the file into a fresh block of `typeId` at 48 kHz and drops the block as a removed one goes, then waits
    5 s; reports the file's size, the peak while loading and what stayed resident after, above where the process
    stood before the load (MiB). */
void loadAndDrop (benchmark::State& state, const char* typeId, const juce::File& file)
{
    const double fileMiB = (double) file.getSize() / (1024.0 * 1024.0);
    double peak = 0.0, held = 0.0;
    for (auto _ : state)
    {
        const double before = statusMiB ("VmRSS");
        juce::File ("/proc/self/clear_refs").replaceWithText ("5");
        {
            auto block = rig::BlockRegistry::find (typeId)->create();
            block->prepare (48000.0, 128);
            if (const auto error = block->loadFile (file).portuguese(); error.isNotEmpty())
            {
                state.SkipWithError (error.toRawUTF8());
                return;
            }
            if (block->preparationLeft())
                block->finishPreparation();
            peak = statusMiB ("VmHWM") - before;
        }
        waitFiveSecondsOfTicks();
        held = statusMiB ("VmRSS") - before;
    }
    state.counters["fileMiB"] = fileMiB;
    state.counters["peakAboveMiB"] = peak;
    state.counters["peakOverFileMiB"] = peak - fileMiB;
    state.counters["heldAfter5sMiB"] = held;
}

/** Sixteen blocks load the largest response on the program's two load threads, then all go at once, as an empty
    preset replaces a preset of sixteen responses: what stays resident 5 s later, above where the process stood
    before (MiB). */
void sixteenResponsesMemory (benchmark::State& state)
{
    const auto file = largestResponse();
    double peak = 0.0, held = 0.0;
    for (auto _ : state)
    {
        const double before = statusMiB ("VmRSS");
        juce::File ("/proc/self/clear_refs").replaceWithText ("5");
        {
            std::vector<std::unique_ptr<rig::Block>> blocks;
            for (int i = 0; i < 16; ++i)
            {
                blocks.push_back (rig::BlockRegistry::find ("ir")->create());
                blocks.back()->prepare (48000.0, 128);
            }
            const auto loadEvery = [&] (int first) {
                for (int i = first; i < 16; i += 2)
                    blocks[(size_t) i]->loadFile (file);
            };
            std::thread other (loadEvery, 1);
            loadEvery (0);
            other.join();
            peak = statusMiB ("VmHWM") - before;
        }
        waitFiveSecondsOfTicks();
        held = statusMiB ("VmRSS") - before;
    }
    state.counters["peakAboveMiB"] = peak;
    state.counters["heldAfter5sMiB"] = held;
}

void linearCaptureMemory (benchmark::State& state) { loadAndDrop (state, "nam", linearCapture()); }
void largestResponseMemory (benchmark::State& state) { loadAndDrop (state, "ir", largestResponse()); }
void largestWaveNetMemory (benchmark::State& state) { loadAndDrop (state, "nam", largestWaveNet()); }
} // namespace

BENCHMARK (linearCaptureMemory)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (largestResponseMemory)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (largestWaveNetMemory)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (sixteenResponsesMemory)->Iterations (1)->Unit (benchmark::kMillisecond);
