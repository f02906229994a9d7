#pragma once

#include <Eigen/Core>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace bench_support
{
/**
    This core's fp32 matrix-product rate in FLOP/s, measured once per run with a large Eigen product (the
    fastest of several), so a model's cost can be stated against what this very machine can do.
*/
inline double matrixProductPeak()
{
    static const double peak = [] {
        constexpr int size = 512;
        const Eigen::MatrixXf a = Eigen::MatrixXf::Random (size, size), b = Eigen::MatrixXf::Random (size, size);
        Eigen::MatrixXf c (size, size);
        double best = 1e9;
        for (int run = 0; run < 30; ++run)
        {
            const auto start = std::chrono::steady_clock::now();
            c.noalias() = a * b;
            benchmark::DoNotOptimize (c.data());
            best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        }
        return 2.0 * size * size * static_cast<double> (size) / best;
    }();
    return peak;
}

/**
    Reports a dense network's cost as a multiple of its floor: `secondsPerSample` against the time its
    `weights` (each a multiply-add, two FLOPs, per sample) take at the measured matrix-product peak.
*/
inline void reportFloorMultiple (benchmark::State& state, double secondsPerSample, double weights)
{
    const double peak = matrixProductPeak();
    state.counters["peak_gflops"] = peak * 1e-9;
    state.counters["kflop_per_sample"] = 2.0 * weights * 1e-3;
    state.counters["floor_x"] = secondsPerSample * peak / (2.0 * weights);
}
} // namespace bench_support
