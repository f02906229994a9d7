#pragma once

#include <Eigen/Core>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace bench_support
{
/**
    This core's fp32 multiply-add peak in FLOP/s at the vector width the engine is built for, measured once per
    run. It runs what the innermost kernel of a large matrix product runs when its operands sit in cache: a
    register block of independent multiply-add chains, in Eigen's own vector instructions, so that a model's
    cost can be stated against what this very machine can do. (A large Eigen product itself lands anywhere
    between a third and nine tenths of this on one machine, with the sizes of its caches and of the matrix.)
*/
inline double multiplyAddPeak()
{
    static const double peak = [] {
        namespace ei = Eigen::internal;
        using Packet = ei::packet_traits<float>::type;
        constexpr int lanes = ei::packet_traits<float>::size;
        constexpr int chains = 12; // more than two pipes times their latency keep in flight
        constexpr long steps = 1L << 21;
        Packet scale = ei::pset1<Packet> (0.999f), offset = ei::pset1<Packet> (1e-6f);
        benchmark::DoNotOptimize (scale);
        benchmark::DoNotOptimize (offset);
        double best = 1e9;
        for (int run = 0; run < 12; ++run)
        {
            Packet sums[chains];
            for (auto& sum : sums)
                sum = ei::pset1<Packet> (0.0f);
            const auto start = std::chrono::steady_clock::now();
            for (long step = 0; step < steps; ++step)
                for (int chain = 0; chain < chains; ++chain)
                    sums[chain] = ei::pmadd (sums[chain], scale, offset);
            Packet total = sums[0]; // the sums' addresses never escape, so they stay in registers
            for (int chain = 1; chain < chains; ++chain)
                total = ei::padd (total, sums[chain]);
            benchmark::DoNotOptimize (total);
            best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        }
        return 2.0 * lanes * chains * static_cast<double> (steps) / best;
    }();
    return peak;
}

/**
    Reports a dense network's cost as a multiple of its floor: `secondsPerSample` against the time its
    `weights` (each a multiply-add, two FLOPs, per sample) take at the measured multiply-add peak.
*/
inline void reportFloorMultiple (benchmark::State& state, double secondsPerSample, double weights)
{
    const double peak = multiplyAddPeak();
    state.counters["peak_gflops"] = peak * 1e-9;
    state.counters["kflop_per_sample"] = 2.0 * weights * 1e-3;
    state.counters["floor_x"] = secondsPerSample * peak / (2.0 * weights);
}
} // namespace bench_support
