#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

namespace bench_support
{
/**
    Runs `processBlock` once per iteration and reports the cost per sample and the share of one core at
    `sampleRate`, mean, 99th percentile and worst block; returns the mean seconds per sample. A shared machine preempts now and then, so the fastest of many runs at
    each of `positions` places in the work's repeating cycle is that place's own cost, and the slowest such
    place is the worst block. `untimedBefore` (given the place, 0 to `positions` - 1) runs outside the
    measurement before each block.
*/
template <typename Before, typename Process>
double timeBlocks (benchmark::State& state, int blockSize, int positions, double sampleRate, Before&& untimedBefore,
                 Process&& processBlock)
{
    std::vector<double> fastest (static_cast<size_t> (positions), 1e9);
    double total = 0.0;
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        const auto position = static_cast<int> (blocks % positions);
        untimedBefore (position);
        const auto start = std::chrono::steady_clock::now();
        processBlock();
        benchmark::ClobberMemory();
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        auto& best = fastest[static_cast<size_t> (position)];
        best = std::min (best, seconds);
        total += seconds;
        ++blocks;
    }

    const double blockDuration = blockSize / sampleRate;
    const double mean = total / static_cast<double> (std::max<std::int64_t> (blocks, 1));
    const double worst = *std::max_element (fastest.begin(), fastest.end());
    // The place in the cycle that 1 % of blocks exceed.
    auto ranked = fastest;
    const auto percentile = ranked.begin() + static_cast<std::ptrdiff_t> ((ranked.size() - 1) * 99 / 100);
    std::nth_element (ranked.begin(), percentile, ranked.end());
    state.counters["ns_per_sample"] = 1e9 * mean / blockSize;
    state.counters["mean_core_pct"] = 100.0 * mean / blockDuration;
    state.counters["p99_core_pct"] = 100.0 * *percentile / blockDuration;
    state.counters["worst_block_us"] = 1e6 * worst;
    state.counters["worst_core_pct"] = 100.0 * worst / blockDuration;
    state.counters["runs_per_position"] = static_cast<double> (blocks / positions);
    state.SetItemsProcessed (blocks * blockSize);
    return mean / blockSize;
}

template <typename Process>
double timeBlocks (benchmark::State& state, int blockSize, int positions, double sampleRate, Process&& processBlock)
{
    return timeBlocks (state, blockSize, positions, sampleRate, [] (int) {}, std::forward<Process> (processBlock));
}
} // namespace bench_support
