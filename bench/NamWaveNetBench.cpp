// Cost of the WaveNet family on the captures players actually load, per block size.
#include "bench/FlopFloor.h"
#include "nam/get_dsp.h"
#include "nam/slimmable.h"
#include "nam/wavenet_config.h"
#include "tests/nam/WaveNetFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{
// Times neural models on mono audio blocks at 48 kHz and measures what loading one or changing its
// size costs. The throughput benchmarks build a model from a capture file or from generated
// weights, then hand it to runModel, which resets it, feeds it one block over and over and
// publishes the counters. A weight count passed along adds the cost against the machine's
// multiply-add peak. The load and size-change benchmarks run their own loops and report only the
// library's times.
constexpr double kRate = 48000.0;

std::filesystem::path capture (const char* name)
{
    return std::filesystem::path (TARVOLEN_TESTDATA) / "nam" / name;
}

/** The weights a capture file holds: each is one multiply-add per sample. */
size_t weightsIn (const char* file)
{
    std::ifstream stream (capture (file));
    // Parses the whole file a second time, apart from the model's own load; a file that can't be
    // read or has no "weights" throws here, before timing starts.
    return nlohmann::json::parse (stream).at ("weights").size();
}

/** Runs a loaded mono model block after block; reports the share of one core at 48 kHz, mean and worst,
    and with `weights` given, the cost as a multiple of the floor they set. */
void runModel (benchmark::State& state, nam::DSP& model, size_t weights = 0)
{
    const int blockSize = (int) state.range (0);
    // Reset comes before the first process call and gets the same block size that every later call
    // uses.
    model.Reset (kRate, blockSize);
    std::vector<float> input ((size_t) blockSize), output ((size_t) blockSize);
    // The phase restarts with each block because the same input is reused: at 16 samples it only
    // climbs from 0 to about 0.3 * sin(0.195) = 0.058.
    for (int i = 0; i < blockSize; ++i)
        input[(size_t) i] = 0.3f * std::sin (0.013f * (float) i);
    float* in = input.data();
    float* out = output.data();
    double worstSeconds = 0.0, totalSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        model.process (&in, &out, blockSize);
        // Together with ClobberMemory this forces the output to be really computed and stored
        // before the clock is read again.
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        worstSeconds = std::max (worstSeconds, seconds);
        totalSeconds += seconds;
    }
    // A count of 0 leaves the floor counters out, and the iteration check keeps the mean from
    // dividing by zero.
    if (weights > 0 && state.iterations() > 0)
        bench_support::reportFloorMultiple (state, totalSeconds / (double) state.iterations() / blockSize, (double) weights);
    const double blockSeconds = blockSize / kRate;
    // The library divides its own measured time per iteration by this value. A 64-sample block
    // lasts 1333 us, so one that takes 40 us gives 40 / 13.33 = 3 %.
    state.counters["core_pct_48k"] =
        benchmark::Counter (blockSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["worst_core_pct"] = 100.0 * worstSeconds / blockSeconds;
    // Not inverted, so audio time over computing time: 1333 us / 40 us is about 33.
    state.counters["realtime_x"] =
        benchmark::Counter (blockSeconds, benchmark::Counter::kIsIterationInvariantRate);
    // Inverted again: 40 us over 64 samples gives 625 ns.
    state.counters["ns_per_sample"] =
        benchmark::Counter (blockSize * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Capture (benchmark::State& state, const char* file)
{
    auto model = nam::get_dsp (capture (file));
    runModel (state, *model, weightsIn (file));
}

/** The A2 shape on its dedicated model (through the loader's dispatch) or on the general WaveNet. */
void BM_A2 (benchmark::State& state, int channels, bool general)
{
    using namespace wavenet_fixtures;
    auto weights = randomWeights (a2WeightCount (channels), 1, 0.2f);
    // Both paths get the same shape and weights, so their counters can be compared directly.
    auto model = general ? nam::wavenet::parse_config_json (a2Config (channels), -1.0).create (weights, -1.0)
                         : nam::get_dsp (modelJson (a2Config (channels), weights));
    runModel (state, *model, weights.size());
}

/** The standard shape made slimmable (16 or 8, then 8 or 4 channels). */
std::unique_ptr<nam::DSP> slimmableStandard()
{
    using namespace wavenet_fixtures;
    const auto shape = standardShape();
    auto config = configJson (shape);
    config["layers"][0]["slimmable"] = { { "method", "slice_channels_uniform" }, { "kwargs", { { "allowed_channels", { 8, 16 } } } } };
    config["layers"][1]["slimmable"] = { { "method", "slice_channels_uniform" }, { "kwargs", { { "allowed_channels", { 4, 8 } } } } };
    // The weights are counted from the full shape; the slimmable entries added above don't change
    // that count.
    return nam::get_dsp (modelJson (config, randomWeights (weightCount (shape), 3, 0.2f)));
}

void BM_SlimmableStandard (benchmark::State& state, double size)
{
    auto model = slimmableStandard();
    model->Reset (kRate, (int) state.range (0));
    // The reference cast throws std::bad_cast if the loader returns a model that can't change
    // size.
    dynamic_cast<nam::SlimmableModel&> (*model).SetSlimmableSize (size);
    runModel (state, *model);
}

/** What a size change costs the thread that asks for it: cutting, building and prewarming a network. */
void BM_SlimmableSizeChange (benchmark::State& state)
{
    auto model = slimmableStandard();
    model->Reset (kRate, 256);
    auto& slim = dynamic_cast<nam::SlimmableModel&> (*model);
    float silence[256] {}, out[256];
    float* in = silence;
    float* result = out;
    bool small = false;
    for (auto _ : state)
    {
        // Flipped before use, so the requests run 0.3, 1.0, 0.3 and each one differs from the
        // last.
        small = ! small;
        slim.SetSlimmableSize (small ? 0.3 : 1.0);
        model->process (&in, &result, 256); // takes the new network over
    }
}

void BM_LoadStandardCapture (benchmark::State& state)
{
    for (auto _ : state)
    {
        // The model is destroyed at the end of each iteration, so its teardown is timed too.
        auto model = nam::get_dsp (capture ("standard-a.nam"));
        benchmark::DoNotOptimize (model.get());
    }
}

void BM_LoadAndPrepareStandardCapture (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto model = nam::get_dsp (capture ("standard-a.nam"));
        // The only step added to the plain load benchmark, so the difference between the two is
        // the cost of Reset.
        model->Reset (kRate, 256);
        benchmark::DoNotOptimize (model.get());
    }
}
} // namespace

BENCHMARK_CAPTURE (BM_Capture, standard, "standard-a.nam")->Arg (16)->Arg (64)->Arg (128)->Arg (256)->Arg (2048);
BENCHMARK_CAPTURE (BM_Capture, lite, "lite.nam")->Arg (16)->Arg (64)->Arg (128)->Arg (256)->Arg (2048);
BENCHMARK_CAPTURE (BM_Capture, feather, "feather.nam")->Arg (16)->Arg (64)->Arg (128)->Arg (256)->Arg (2048);
BENCHMARK_CAPTURE (BM_Capture, wide20, "wide-20.nam")->Arg (16)->Arg (64)->Arg (256)->Arg (2048);
BENCHMARK_CAPTURE (BM_Capture, wide24, "wide-24.nam")->Arg (16)->Arg (64)->Arg (256)->Arg (2048);
BENCHMARK_CAPTURE (BM_A2, fast8, 8, false)->Arg (16)->Arg (64)->Arg (256)->Arg (2048);
BENCHMARK_CAPTURE (BM_A2, general8, 8, true)->Arg (16)->Arg (64)->Arg (256)->Arg (2048);
BENCHMARK_CAPTURE (BM_A2, fast3, 3, false)->Arg (16)->Arg (64)->Arg (256)->Arg (2048);
BENCHMARK_CAPTURE (BM_A2, general3, 3, true)->Arg (16)->Arg (64)->Arg (256)->Arg (2048);
BENCHMARK_CAPTURE (BM_SlimmableStandard, full, 1.0)->Arg (64)->Arg (256);
BENCHMARK_CAPTURE (BM_SlimmableStandard, half, 0.3)->Arg (64)->Arg (256);
// Takes no block-size argument, since the function fixes its block at 256.
BENCHMARK (BM_SlimmableSizeChange)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoadStandardCapture)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoadAndPrepareStandardCapture)->Unit (benchmark::kMillisecond);
