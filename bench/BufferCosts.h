#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace bench_support
{
/** The calling thread's own CPU time: on a shared machine a wall clock would count other programs' time slices. */
inline double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1e-9;
}

/** Every buffer's cost, reported as mean, worst, median and 99th percentile share of one core; with cycles of
    work marked (`endCycle`), also the heavy buffer of a cycle. */
struct BlockCosts
{
    double total = 0.0, worst = 0.0;
    int blocks = 0;
    // The slowest buffer of each cycle of the work (a press, a run of buffers holding a splice).
    std::vector<double> cycleWorst;
    double currentCycle = 0.0;
    std::vector<double> each;

    template <typename Process>
    void time (Process&& process)
    {
        const double start = threadSeconds();
        process();
        const double seconds = threadSeconds() - start;
        total += seconds;
        worst = std::max (worst, seconds);
        currentCycle = std::max (currentCycle, seconds);
        each.push_back (seconds);
        ++blocks;
    }

    void endCycle()
    {
        cycleWorst.push_back (currentCycle);
        currentCycle = 0.0;
    }

    void report (benchmark::State& state, int blockSize, double rate)
    {
        const double blockSeconds = blockSize / rate;
        state.counters["ns_per_sample"] = total / blocks / blockSize * 1e9;
        state.counters["core_pct_mean"] = total / blocks / blockSeconds * 100.0;
        state.counters["core_pct_worst"] = worst / blockSeconds * 100.0;
        state.counters["buffer_us"] = blockSeconds * 1e6;
        state.counters["worst_buffer_us"] = worst * 1e6;
        // Under load the slowest buffer mostly measures the neighbours; the high percentiles hold the work.
        std::sort (each.begin(), each.end());
        state.counters["median_buffer_us"] = each[each.size() / 2] * 1e6;
        state.counters["p99_buffer_us"] = each[each.size() * 99 / 100] * 1e6;
        if (! cycleWorst.empty())
        {
            // On a shared machine the single slowest buffer is often another program's doing; the median of
            // the cycles' slowest buffers is the heavy buffer's own cost.
            std::nth_element (cycleWorst.begin(), cycleWorst.begin() + (long) cycleWorst.size() / 2, cycleWorst.end());
            const double typical = cycleWorst[cycleWorst.size() / 2];
            state.counters["heavy_buffer_us"] = typical * 1e6;
            state.counters["heavy_core_pct"] = typical / blockSeconds * 100.0;
            // The lightest of the cycles' slowest buffers: the heavy buffer with the least of the neighbours'
            // doing in it, steady under load where the median is not.
            const double own = *std::min_element (cycleWorst.begin(), cycleWorst.end());
            state.counters["heavy_own_us"] = own * 1e6;
            state.counters["heavy_own_pct"] = own / blockSeconds * 100.0;
        }
    }
};
} // namespace bench_support
