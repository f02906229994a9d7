// Neural engine: the Linear model's two convolution paths at impulse-response lengths a player meets
// (a cabinet of 1024 taps up to a five-second room), per block of a 48 kHz session.
#include "bench/BlockTiming.h"
#include "nam/linear.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;

// The work of every path repeats with the largest tier's block (8192 samples at most); twice that holds a
// whole number of blocks of every size measured.
constexpr int kPatternSamples = 16384;

void linear_blocks (benchmark::State& state, const char* implementation)
{
    const int taps = static_cast<int> (state.range (0));
    const int blockSize = static_cast<int> (state.range (1));

    std::mt19937 random (7);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    std::vector<float> weights (static_cast<size_t> (taps));
    for (size_t i = 0; i < weights.size(); ++i)
        weights[i] = noise (random) * std::exp (-3.0f * static_cast<float> (i) / static_cast<float> (taps));

    const nlohmann::json config { { "receptive_field", taps }, { "bias", false }, { "implementation", implementation } };
    auto model = nam::linear::create_config (config, kSampleRate)->create (weights, kSampleRate);
    model->Reset (kSampleRate, blockSize);

    std::vector<float> input (static_cast<size_t> (blockSize)), output (static_cast<size_t> (blockSize));
    for (auto& s : input)
        s = noise (random);
    float* in = input.data();
    float* out = output.data();

    // The work repeats with the pattern, so each block's place in it is one position.
    bench_support::timeBlocks (state, blockSize, kPatternSamples / blockSize, kSampleRate, [&] {
        model->process (&in, &out, blockSize);
        benchmark::DoNotOptimize (output.data());
    });
}

void block_sizes (benchmark::internal::Benchmark* bench, std::initializer_list<int> tapCounts)
{
    for (int taps : tapCounts)
        for (int block : { 64, 128, 256 })
            bench->Args ({ taps, block });
    // Enough blocks that every tier, the 8192-sample one included, completes many times.
    bench->MinTime (1.0);
}
} // namespace

BENCHMARK_CAPTURE (linear_blocks, direct, "direct")->Apply ([] (auto* b) { block_sizes (b, { 1024 }); });
BENCHMARK_CAPTURE (linear_blocks, fft, "fft")->Apply ([] (auto* b) { block_sizes (b, { 1025, 8192, 48000, 240000 }); });
