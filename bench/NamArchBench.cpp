// Cost of the LSTM and ConvNet architectures at the sizes captures use, per block of a 48 kHz session.
#include "bench/BlockTiming.h"
#include "bench/FlopFloor.h"
#include "nam/convnet.h"
#include "nam/lstm.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

std::vector<float> random_weights (size_t count, float scale)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> value (-scale, scale);
    std::vector<float> weights (count);
    for (auto& w : weights)
        w = value (random);
    return weights;
}

// Histories move back to their start every few dozen blocks. On a shared machine any block may be preempted,
// so the fastest of many runs at each position of a 64-block cycle is that position's own cost, and the slowest
// position is the worst block.
constexpr int kPositions = 64;

/** Runs a mono model block after block; reports the share of one core at 48 kHz, mean and worst block, and
    the cost as a multiple of the floor its `weights` set. */
void run_blocks (benchmark::State& state, nam::DSP& model, size_t weights)
{
    const int blockSize = static_cast<int> (state.range (0));
    model.Reset (kRate, blockSize);
    std::vector<float> input (static_cast<size_t> (blockSize)), output (static_cast<size_t> (blockSize));
    for (int i = 0; i < blockSize; ++i)
        input[static_cast<size_t> (i)] = 0.3f * std::sin (0.013f * static_cast<float> (i));
    float* in = input.data();
    float* out = output.data();
    const double perSample = bench_support::timeBlocks (state, blockSize, kPositions, kRate, [&] {
        model.process (&in, &out, blockSize);
        benchmark::DoNotOptimize (output.data());
    });
    bench_support::reportFloorMultiple (state, perSample, static_cast<double> (weights));
}

void BM_LSTM (benchmark::State& state, int hiddenSize)
{
    const int layers = 1;
    std::vector<float> weights =
        random_weights (static_cast<size_t> (nam::lstm::LSTM::weight_count (1, layers, 1, hiddenSize)), 0.3f);
    nam::lstm::LSTM model (1, 1, layers, 1, hiddenSize, weights, kRate);
    run_blocks (state, model, weights.size());
}

void BM_ConvNet (benchmark::State& state, int channels)
{
    const std::vector<int> dilations { 1, 2, 4, 8, 16, 32, 64, 128, 256, 512 };
    std::vector<float> weights = random_weights (
        static_cast<size_t> (nam::convnet::ConvNet::weight_count (1, 1, channels, dilations, false, 1)), 0.2f);
    nam::convnet::ConvNet model (1, 1, channels, dilations, false,
                                 nam::activations::ActivationConfig::simple (nam::activations::ActivationType::Tanh),
                                 weights, kRate, 1);
    run_blocks (state, model, weights.size());
}

void block_sizes (benchmark::internal::Benchmark* bench)
{
    for (int block : { 16, 64, 128, 256, 2048 })
        bench->Arg (block);
    bench->MinTime (1.0);
}
} // namespace

BENCHMARK_CAPTURE (BM_LSTM, hidden16, 16)->Apply (block_sizes);
BENCHMARK_CAPTURE (BM_LSTM, hidden24, 24)->Apply (block_sizes);
BENCHMARK_CAPTURE (BM_ConvNet, channels16, 16)->Apply (block_sizes);
BENCHMARK_CAPTURE (BM_ConvNet, channels32, 32)->Apply (block_sizes);
