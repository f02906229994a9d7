// Cost of the impulse-response cabinet: converting a response to the host rate (loader thread) and
// processing with responses of half a second to ten seconds (audio thread): mean, 99th percentile and worst
// buffer as a share of one core; a buffer while a new response fades in against a steady one; and what a change
// of the host rate costs the message thread, and then the load threads, with eight of the longest responses.

#include "bench/BlockTiming.h"
#include "rig/blocks/cabinet/CabIrBlock.h"
#include "rig/blocks/cabinet/engine/ResponseConvolver.h"
#include "rig/model/BlockRegistry.h"
#include "tests/support/ResponseFileBytes.h"

#include <benchmark/benchmark.h>


namespace
{
constexpr double hostRate = 48000.0;

// A decaying noise tail: the shape of a measured cabinet or room, long enough that trimming keeps it all.
juce::AudioBuffer<float> decayingResponse (double seconds, double rate)
{
    const int length = (int) (seconds * rate);
    juce::Random random (11);
    juce::AudioBuffer<float> buffer (2, length);
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, (random.nextFloat() - 0.5f) * (float) std::exp (-3.0 * i / length));
        buffer.setSample (ch, 0, 0.5f);
    }
    return buffer;
}

void convertTenSeconds (benchmark::State& state)
{
    const double sourceRate = (double) state.range (0);
    const double targetRate = (double) state.range (1);
    const auto response = decayingResponse (10.0, sourceRate);
    for (auto _ : state)
        benchmark::DoNotOptimize (rig::ResponseConvolver::convertRate (response, sourceRate, targetRate));
}
BENCHMARK (convertTenSeconds)
    ->ArgNames ({ "from_hz", "to_hz" })
    ->Args ({ 48000, 44100 })
    ->Args ({ 44100, 48000 })
    ->Args ({ 96000, 48000 })
    ->Args ({ 44100, 96000 })
    ->Unit (benchmark::kMillisecond);

// One block prepared at 48 kHz playing a stereo response of `range(0)` ms: a decaying noise tail written to
// a WAV file, or for 3300 ms the measured room in the test data, loaded the way the rig loads it.
void cabIrProcess (benchmark::State& state)
{
    const int milliseconds = (int) state.range (0);
    const int blockSize = (int) state.range (1);
    rig::CabIrBlock block (*rig::BlockRegistry::find ("ir"));
    block.prepare (hostRate, blockSize);

    juce::File file (juce::String (TARVOLEN_TESTDATA) + "/ir/room-stereo-48k-24bit.wav");
    juce::TemporaryFile written (".wav");
    if (milliseconds != 3300)
    {
        file = written.getFile();
        const auto response = decayingResponse (milliseconds / 1000.0, hostRate);
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), hostRate, 2, 24, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples());
    }
    if (const auto error = block.loadFile (file).portuguese(); error.isNotEmpty())
        state.SkipWithError (error.toRawUTF8());

    const auto input = decayingResponse ((double) blockSize / hostRate, hostRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    // The convolution's work repeats every 16384 samples (twice its largest partition), so each block's
    // place in that cycle is one position.
    bench_support::timeBlocks (
        state, blockSize, std::max (1, 16384 / blockSize), hostRate,
        [&] (int) { buffer.makeCopyOf (input, true); },
        [&] { block.process (buffer, blockSize, {}); });
}
BENCHMARK (cabIrProcess)
    ->ArgNames ({ "ir_ms", "block" })
    ->ArgsProduct ({ { 500, 3300, 10000 }, { 16, 64, 128, 256, 512, 1024, 2048 } })
    ->MinTime (1.0)
    ->Unit (benchmark::kMicrosecond);

// The convolution alone with a response of `range(0)` ms in calls of `range(1)`: steadily (`fading` 0), or
// (1) with the same response handed over again, untimed, before the first buffer of every fade, so every
// timed buffer runs both convolutions. The positions are the buffers of the steady cycle or of one fade.
void cabConvolutionFade (benchmark::State& state)
{
    const int blockSize = (int) state.range (1);
    const bool fading = state.range (2) != 0;
    const auto response = decayingResponse ((double) state.range (0) / 1000.0, hostRate);
    rig::ResponseConvolver cab;
    cab.replaceSource (juce::AudioBuffer<float> (response), hostRate);
    cab.prepare (hostRate, blockSize);

    const auto input = decayingResponse ((double) blockSize / hostRate, hostRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    const int fadeBuffers = (cab.fadeLength() + blockSize - 1) / blockSize;
    bench_support::timeBlocks (
        state, blockSize, fading ? fadeBuffers : std::max (1, 16384 / blockSize), hostRate,
        [&] (int position) {
            if (fading && position == 0)
                cab.replaceSource (juce::AudioBuffer<float> (response), hostRate);
            buffer.makeCopyOf (input, true);
        },
        [&] { cab.process (buffer, blockSize); });
}
BENCHMARK (cabConvolutionFade)
    ->ArgNames ({ "ir_ms", "block", "fading" })
    ->ArgsProduct ({ { 500, 3300, 10000 }, { 64, 256, 1024 }, { 0, 1 } })
    ->MinTime (1.0)
    ->Unit (benchmark::kMicrosecond);

/** The longest response a block takes, at the highest rate, in the widest encoding: 10 s of stereo 64-bit floats
    at 384 kHz (61 MB). */
juce::File writeLongestResponse (const juce::File& file)
{
    namespace bytes = testing_support::responseBytes;
    const auto response = decayingResponse (10.0, 384000.0);
    juce::MemoryOutputStream samples;
    for (int i = 0; i < response.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            samples.writeDouble (response.getSample (ch, i));
    const auto wav = bytes::riff (bytes::joined ({ bytes::chunk ("fmt ", bytes::waveFormat (3, 2, 384000, 64)),
                                                  bytes::chunk ("data", samples.getMemoryBlock()) }));
    file.replaceWithData (wav.getData(), wav.getSize());
    return file;
}

// Eight blocks holding the longest response, then the host rate changes between 48 and 44.1 kHz: `onLoadThreads`
// 0 times the prepares alone (the message thread's part), 1 the conversions each block then leaves to a load thread.
void rateChangeWithEightLongestResponses (benchmark::State& state)
{
    const bool onLoadThreads = state.range (0) != 0;
    juce::TemporaryFile written (".wav");
    const auto file = writeLongestResponse (written.getFile());
    std::vector<std::unique_ptr<rig::CabIrBlock>> blocks;
    for (int i = 0; i < 8; ++i)
    {
        blocks.push_back (std::make_unique<rig::CabIrBlock> (*rig::BlockRegistry::find ("ir")));
        blocks.back()->prepare (hostRate, 512);
        if (const auto error = blocks.back()->loadFile (file).portuguese(); error.isNotEmpty())
            state.SkipWithError (error.toRawUTF8());
    }
    bool atHostRate = true;
    for (auto _ : state)
    {
        atHostRate = ! atHostRate;
        if (onLoadThreads)
            state.PauseTiming();
        for (auto& block : blocks)
            block->prepare (atHostRate ? hostRate : 44100.0, 512);
        if (! onLoadThreads)
            continue;
        state.ResumeTiming();
        for (auto& block : blocks)
            block->finishPreparation();
    }
}
BENCHMARK (rateChangeWithEightLongestResponses)->ArgNames ({ "load_threads" })->Arg (0)->Arg (1)->Iterations (4)->Unit (benchmark::kMillisecond);
} // namespace
