// Cost of the "nam" capture block on the audio thread with a standard real capture: at the capture's own
// rate (no resampling) and on a 44.1 kHz host (resampled to 48 kHz and back), and of the resampler alone. And what
// a change of rate costs with the largest capture the engine loads: the message thread's prepare, and the rebuild it
// leaves to a load thread, and what the load's loudness check costs a load thread for the largest real capture.

#include "bench/BufferCosts.h"
#include "nam/get_dsp.h"
#include "nam/lstm.h"
#include "rig/blocks/capture/engine/CaptureGain.h"
#include "rig/blocks/capture/NamAmpBlock.h"
#include "rig/model/BlockRegistry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <numeric>
#include <vector>

namespace
{
using bench_support::threadSeconds;
// The shared captures were trained at 48 kHz but do not say so; a copy that does lets the block resample.
juce::File captureAt48k()
{
    static const juce::File copy = [] {
        const auto original = juce::File (TARVOLEN_TESTDATA).getChildFile ("nam/standard-a.nam");
        auto text = original.loadFileAsString();
        const auto file = juce::File::createTempFile (".nam");
        file.replaceWithText (text.replaceFirstOccurrenceOf ("{", "{\"sample_rate\": 48000, "));
        return file;
    }();
    return copy;
}

// A plucked-string-like test signal: a decaying harmonic tone with a little noise.
juce::AudioBuffer<float> guitarLike (int length, double rate)
{
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        const auto v = (float) (0.3 * std::exp (-2.0 * t) * (std::sin (2 * M_PI * 110 * t) + 0.5 * std::sin (2 * M_PI * 220 * t)))
                       + (random.nextFloat() - 0.5f) * 0.001f;
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, v);
    }
    return buffer;
}

// Times `run` once per iteration and reports the cost per sample and the share of one core at the host
// rate: mean, 99th percentile and worst block. On a shared virtual machine the worst block mostly shows
// time stolen by the host, so the percentile is the steadier worst-case figure.
template <typename Run>
void timeBlocks (benchmark::State& state, double hostRate, int blockSize, Run&& run)
{
    std::vector<double> times;
    times.reserve (1 << 20);
    for (auto _ : state)
    {
        const double start = threadSeconds();
        run();
        const double elapsed = threadSeconds() - start;
        state.SetIterationTime (elapsed);
        if (times.size() < times.capacity())
            times.push_back (elapsed);
        benchmark::ClobberMemory();
    }
    if (times.empty())
        return;
    std::sort (times.begin(), times.end());
    const double blockSeconds = blockSize / hostRate;
    const double meanSeconds = std::accumulate (times.begin(), times.end(), 0.0) / (double) times.size();
    const double p99Seconds = times[times.size() * 99 / 100];
    state.counters["ns_per_sample"] = meanSeconds / blockSize * 1e9;
    state.counters["core_pct"] = meanSeconds / blockSeconds * 100.0;
    state.counters["p99_core_pct"] = p99Seconds / blockSeconds * 100.0;
    state.counters["worst_core_pct"] = times.back() / blockSeconds * 100.0;
}

void namBlock (benchmark::State& state)
{
    const double hostRate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    rig::NamAmpBlock block (*rig::BlockRegistry::find ("nam"));
    block.prepare (hostRate, blockSize);
    if (const auto error = block.loadFile (captureAt48k()).portuguese(); error.isNotEmpty())
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    state.counters["latency"] = block.latencySamples();

    const auto input = guitarLike (blockSize, hostRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    timeBlocks (state, hostRate, blockSize, [&] {
        buffer.makeCopyOf (input, true);
        block.process (buffer, blockSize, {});
    });
}
BENCHMARK (namBlock)
    ->ArgNames ({ "host_hz", "block" })
    ->ArgsProduct ({ { 48000, 44100 }, { 16, 64, 128, 2048 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

void resamplerAlone (benchmark::State& state)
{
    const double hostRate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    rig::CaptureEngineHolder::Resampler resampler (48000.0);
    resampler.Reset (hostRate, blockSize);
    const rig::CaptureEngineHolder::Resampler::InnerProcess passThrough = [] (float** in, float** out, int count) {
        std::copy (in[0], in[0] + count, out[0]);
    };
    auto input = guitarLike (blockSize, hostRate);
    juce::AudioBuffer<float> output (1, blockSize);
    float* in = input.getWritePointer (0);
    float* out = output.getWritePointer (0);
    timeBlocks (state, hostRate, blockSize, [&] { resampler.ProcessBlock (&in, &out, blockSize, passThrough); });
}
BENCHMARK (resamplerAlone)
    ->ArgNames ({ "host_hz", "block" })
    ->ArgsProduct ({ { 44100, 96000 }, { 64, 128 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

// An LSTM of two layers of 256, the largest the engine's work limit lets load, with small random weights.
juce::File largestLstm()
{
    static const juce::File file = [] {
        const auto count = (int) nam::lstm::LSTM::weight_count (1, 2, 1, 256);
        juce::Random random (11);
        juce::MemoryOutputStream text;
        text << R"({"version": "0.5.4", "architecture": "LSTM", "sample_rate": 48000, )"
             << R"("config": {"num_layers": 2, "input_size": 1, "hidden_size": 256}, "weights": [)";
        for (int i = 0; i < count; ++i)
            text << (i > 0 ? "," : "") << juce::String ((random.nextFloat() - 0.5f) * 0.05f, 5);
        text << "]}";
        const auto made = juce::File::createTempFile (".nam");
        made.replaceWithText (text.toString());
        return made;
    }();
    return file;
}

// Alternates the host between 44.1 and 48 kHz with the largest capture loaded: the time the message thread spends
// in prepare, and, as a counter, the mean time the load thread then spends building the capture again (what
// prepare itself spent before it left that work).
void prepareForANewRate (benchmark::State& state)
{
    rig::NamAmpBlock block (*rig::BlockRegistry::find ("nam"));
    block.prepare (48000.0, 128);
    if (const auto error = block.loadFile (largestLstm()).portuguese(); error.isNotEmpty())
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    double rebuildSeconds = 0.0;
    int rebuilds = 0;
    bool at44k = false;
    for (auto _ : state)
    {
        at44k = ! at44k;
        const double start = threadSeconds();
        block.prepare (at44k ? 44100.0 : 48000.0, 128);
        state.SetIterationTime (threadSeconds() - start);

        const double rebuildStart = threadSeconds();
        block.finishPreparation();
        rebuildSeconds += threadSeconds() - rebuildStart;
        ++rebuilds;
    }
    state.counters["rebuild_ms"] = rebuilds > 0 ? rebuildSeconds / rebuilds * 1e3 : 0.0;
}
BENCHMARK (prepareForANewRate)->Iterations (4)->UseManualTime()->Unit (benchmark::kMillisecond);

// The loudness check of a load: noise at three levels, each past the capture's receptive field, through the largest
// real capture (argument 0), and through the largest LSTM the engine loads (argument 1), in model blocks of 512; a
// linear capture of two million taps (argument 2) is judged by one transform of its weights.
std::unique_ptr<nam::DSP> largestCaptureOfKind (std::int64_t kind)
{
    if (kind == 0)
        return nam::get_dsp (std::filesystem::path (TARVOLEN_TESTDATA "/nam/wide-24.nam"));
    if (kind == 1)
        return nam::get_dsp (std::filesystem::path (largestLstm().getFullPathName().toStdString()));
    auto data = nam::impulse_response_data (std::vector<float> (2000000, 1.0e-5f), 1, 48000.0);
    return nam::get_dsp (data);
}

void judgeTheLargestCaptures (benchmark::State& state)
{
    auto model = largestCaptureOfKind (state.range (0));
    for (auto _ : state)
    {
        const double start = threadSeconds();
        auto verdict = rig::captureGain::judge (*model, 48000.0, 512, 0.0, 0.0);
        state.SetIterationTime (threadSeconds() - start);
        benchmark::DoNotOptimize (verdict);
    }
}
BENCHMARK (judgeTheLargestCaptures)->Arg (0)->Arg (1)->Arg (2)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
