#include "rig/model/Rig.h"
#include "rig/model/RigRuntime.h"
#include "tests/rig/model/BypassFade.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
/** Fills the given lanes of both paths with pass-through test blocks, so that what is timed is the runtime alone. */
void fillWithPlainBlocks (rig::Rig& rig, int lanes)
{
    for (int p = 0; p < 2; ++p)
        for (int l = 0; l < lanes; ++l)
            for (int s = 0; s < 8; ++s)
                rig.addBlock ({ p, l, s }, "test_plain");
}

/** A rig at 48 kHz with what its section needs to run one buffer: the buffer, the controls and the play info. */
struct TimedSection
{
    static constexpr double rate = 48000.0;

    explicit TimedSection (int size) : blockSize (size), buffer (2, size) { rig.prepare (rate, blockSize); }

    /** Runs the buffer through the section; the time it took, in seconds. */
    double run()
    {
        const auto start = std::chrono::steady_clock::now();
        rig.runSection (buffer, blockSize, controls, info);
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    const int blockSize;
    rig::Rig rig;
    juce::AudioBuffer<float> buffer;
    rig::Rig::Controls controls;
    const rig::ProcessInfo info { rate, 120.0 };
};

/**
    The rig section with all 32 cells holding pass-through blocks that are always crossfading: both paths
    split into two full lanes, so this is the runtime's own cost (split, merge, fades) with no DSP in it.
*/
void rigSection32Crossfading (benchmark::State& state)
{
    TimedSection section ((int) state.range (0));
    const int blockSize = section.blockSize;
    fillWithPlainBlocks (section.rig, 2);
    const auto blocks = section.rig.allBlocks();
    juce::Random random (1);

    double worstSeconds = 0.0, totalSeconds = 0.0;
    for (auto _ : state)
    {
        for (auto* block : blocks)
            if (rig::bypassFadeOf (*block) == (block->isOn() ? 1.0f : 0.0f))
                block->setLiveOn (! block->isOn()); // a fade that has finished starts back the other way
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                section.buffer.setSample (ch, i, random.nextFloat() - 0.5f);

        const double seconds = section.run();
        state.SetIterationTime (seconds);
        totalSeconds += seconds;
        worstSeconds = std::max (worstSeconds, seconds);
        benchmark::DoNotOptimize (section.buffer.getReadPointer (0));
    }

    const double meanSeconds = totalSeconds / (double) state.iterations();
    const double bufferSeconds = blockSize / TimedSection::rate;
    state.counters["ns_per_sample"] = meanSeconds * 1.0e9 / blockSize;
    state.counters["core_pct_mean"] = 100.0 * meanSeconds / bufferSeconds;
    state.counters["core_pct_worst"] = 100.0 * worstSeconds / bufferSeconds;
    state.counters["worst_us"] = worstSeconds * 1.0e6;
}

/**
    A preset change under a steady input, 16 pass-through blocks to 16 others: the buffers from the change to the
    end of the new preset's fade-in, timed. The counters give what a player hears of it: the time the output is
    more than 20 dB down (`gap_ms`), the whole dip below -0.1 dB (`dip_ms`), and the worst buffer's cost.
*/
void presetHandover (benchmark::State& state)
{
    TimedSection section ((int) state.range (0));
    const int blockSize = section.blockSize;
    const double rate = TimedSection::rate;
    auto& rig = section.rig;
    auto& buffer = section.buffer;
    fillWithPlainBlocks (rig, 1);
    const int buffersAcross = (int) (0.03 * rate) / blockSize + 3;

    double worstSeconds = 0.0;
    int quiet = 0, dipped = 0;
    for (auto _ : state)
    {
        {
            const rig::Rig::PresetChange change (rig);
            rig.clear ("next");
            fillWithPlainBlocks (rig, 1);
        }
        quiet = dipped = 0;
        double seconds = 0.0;
        for (int b = 0; b < buffersAcross; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, blockSize);
            const double elapsed = section.run();
            seconds += elapsed;
            worstSeconds = std::max (worstSeconds, elapsed);
            // The test blocks pass their input on: the rig's steady output is the input.
            for (int i = 0; i < blockSize; ++i)
            {
                const float x = std::abs (buffer.getSample (0, i));
                quiet += x < 0.1f ? 1 : 0;
                dipped += x < 0.99f ? 1 : 0;
            }
        }
        state.SetIterationTime (seconds);
        rig.freePlayedOut();
    }

    state.counters["gap_ms"] = 1000.0 * quiet / rate;
    state.counters["dip_ms"] = 1000.0 * dipped / rate;
    state.counters["worst_us"] = worstSeconds * 1.0e6;
}
} // namespace

BENCHMARK (rigSection32Crossfading)->RangeMultiplier (2)->Range (16, 2048)->UseManualTime();
BENCHMARK (presetHandover)->Arg (64)->Arg (128)->UseManualTime()->Unit (benchmark::kMicrosecond);
