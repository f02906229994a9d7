// The pitch and freeze blocks beyond the per-type loop of BlockBench.cpp: the "Chords" engine of the pitch jump
// and the pitch pedal (the loop runs their default, "Classic"), and the buffers that carry the rare heavy work:
// a stereo freeze's snapshot and a +24 semitone splice, at 48 and 96 kHz in 64-sample buffers, against the
// buffer's duration.

#include "bench/BlockTiming.h"
#include "bench/BufferCosts.h"
#include "rig/blocks/utility/engine/SpectralFreeze.h"
#include "rig/model/Block.h"
#include "rig/model/BlockRegistry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <time.h>

namespace
{
using bench_support::BlockCosts;
using bench_support::threadSeconds;
using Settings = std::initializer_list<std::pair<const char*, float>>;

std::unique_ptr<rig::Block> makeBlock (const char* id, double rate, int blockSize, Settings settings = {})
{
    const auto* type = rig::BlockRegistry::find (id);
    auto block = type->create();
    for (const auto& [paramId, value] : settings)
        block->setLiveValue (type->paramIndex (paramId), value);
    block->prepare (rate, blockSize);
    return block;
}

/** A stereo signal with a spectrum to freeze and to splice: a chord of three partials and some noise. */
class Source
{
public:
    void fill (juce::AudioBuffer<float>& buffer, int numSamples, double rate)
    {
        for (int i = 0; i < numSamples; ++i, ++n)
        {
            const double t = (double) n / rate;
            const auto chord = (float) (0.2 * std::sin (2 * M_PI * 196.0 * t) + 0.15 * std::sin (2 * M_PI * 247.0 * t)
                                        + 0.1 * std::sin (2 * M_PI * 294.0 * t));
            buffer.setSample (0, i, chord + (random.nextFloat() - 0.5f) * 0.05f);
            buffer.setSample (1, i, chord + (random.nextFloat() - 0.5f) * 0.05f);
        }
    }

private:
    juce::Random random { 11 };
    long long n = 0;
};

void chordsEngine (benchmark::State& state)
{
    const char* id = state.range (0) == 0 ? "pitch_ricochet" : "pitch_whammy";
    const int blockSize = (int) state.range (1);
    constexpr double rate = 48000.0;
    state.SetLabel (std::string (id) + " Chords");
    auto block = makeBlock (id, rate, blockSize, { { "engine", 1.0f } });
    juce::AudioBuffer<float> buffer (2, blockSize);
    Source source;
    const rig::ProcessInfo info { rate, 120.0 };
    BlockCosts costs;
    for (auto _ : state)
    {
        source.fill (buffer, blockSize, rate);
        costs.time ([&] { block->process (buffer, blockSize, info); });
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    costs.report (state, blockSize, rate);
}
BENCHMARK (chordsEngine)->ArgNames ({ "type", "block" })->ArgsProduct ({ { 0, 1 }, { 64, 256 } })->Unit (benchmark::kMicrosecond);

// The band-shifter blocks buffer by buffer at 48 kHz in 64-sample buffers, mono and stereo: the octaver, and the
// pitch jump and pitch pedal on "Chords", the jump also with its shifted copy silent. Their work is the same in every buffer, so the fastest of many runs at
// each of 64 places in a cycle of input is that buffer's own cost, and the slowest place the worst buffer, free
// of the preemptions of a loaded machine.
void bandShifterBuffers (benchmark::State& state)
{
    struct Setting
    {
        const char* id;
        const char* label;
        Settings settings;
    };
    const bool stereo = state.range (1) != 0;
    const float channels = stereo ? 1.0f : 0.0f;
    const Setting settings[] = {
        { "pitch_micro", "pitch_micro", { { "canais", channels } } },
        { "pitch_ricochet", "pitch_ricochet Chords", { { "engine", 1.0f }, { "canais", channels } } },
        { "pitch_whammy", "pitch_whammy Chords", { { "engine", 1.0f }, { "canais", channels } } },
        // A silent shifted copy: the engine moves on without making its sound.
        { "pitch_ricochet", "pitch_ricochet Chords at mix 0", { { "engine", 1.0f }, { "mix", 0.0f }, { "canais", channels } } },
    };
    const auto& setting = settings[state.range (0)];
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64, cycle = 64;
    state.SetLabel (std::string (setting.label) + (stereo ? " stereo" : " mono"));
    auto block = makeBlock (setting.id, rate, blockSize, setting.settings);

    juce::AudioBuffer<float> input (2, blockSize * cycle);
    Source source;
    source.fill (input, input.getNumSamples(), rate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    const rig::ProcessInfo info { rate, 120.0 };
    const auto fill = [&] (int position) {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, position * blockSize, blockSize);
    };
    for (int position = 0; position < cycle; ++position)
    {
        fill (position);
        block->process (buffer, blockSize, info);
    }
    bench_support::timeBlocks (state, blockSize, cycle, rate, fill, [&] {
        block->process (buffer, blockSize, info);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    });
}
BENCHMARK (bandShifterBuffers)->ArgNames ({ "type", "stereo" })->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);

// A stereo freeze at 64-sample buffers after a second of signal, so that the first snapshot has something
// to hold; the two benchmarks below time its buffers.
struct FreezeRun
{
    static constexpr int blockSize = 64;

    FreezeRun (double sampleRate, const char* label, benchmark::State& state)
        : rate (sampleRate), hop (sampleRate > 60000.0 ? 4096 : 2048), info { sampleRate, 120.0 }
    {
        state.SetLabel (label);
        block->setLiveOn (false);
        play ((int) rate / blockSize);
    }

    void play (int buffers)
    {
        for (int b = 0; b < buffers; ++b)
        {
            source.fill (buffer, blockSize, rate);
            block->process (buffer, blockSize, info);
        }
    }

    void time (int buffers, BlockCosts& costs)
    {
        for (int b = 0; b < buffers; ++b)
        {
            source.fill (buffer, blockSize, rate);
            costs.time ([&] { block->process (buffer, blockSize, info); });
        }
        costs.endCycle();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double rate;
    const int hop;
    const rig::ProcessInfo info;
    std::unique_ptr<rig::Block> block = makeBlock ("util_freeze", rate, blockSize, { { "canais", 1.0f } });
    juce::AudioBuffer<float> buffer { 2, blockSize };
    Source source;
};

// Each iteration presses a stereo freeze once and times every buffer of the two hops after the press: the
// copy of the frames, the analysis jobs and the first syntheses of the new snapshot.
void freezeCapture (benchmark::State& state)
{
    FreezeRun freeze ((double) state.range (0), "util_freeze stereo press", state);
    BlockCosts costs;
    for (auto _ : state)
    {
        freeze.block->setLiveOn (false);
        freeze.play (1);
        freeze.block->setLiveOn (true);
        freeze.time (2 * freeze.hop / FreezeRun::blockSize + 1, costs);
    }
    costs.report (state, FreezeRun::blockSize, freeze.rate);
}
BENCHMARK (freezeCapture)->ArgName ("rate")->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);

// A stereo freeze holding a snapshot, no press: each iteration times the buffers of one hop, in which each
// engine builds its next frame.
void freezeHold (benchmark::State& state)
{
    FreezeRun freeze ((double) state.range (0), "util_freeze stereo held", state);
    freeze.block->setLiveOn (true);
    freeze.play (3 * freeze.hop / FreezeRun::blockSize);
    BlockCosts costs;
    for (auto _ : state)
        freeze.time (freeze.hop / FreezeRun::blockSize, costs);
    costs.report (state, FreezeRun::blockSize, freeze.rate);
}
BENCHMARK (freezeHold)->ArgName ("rate")->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);

// The whole analysis of a stereo snapshot run at once, as one buffer would carry it without the spread:
// against a 64-sample buffer.
void freezeSnapshotAtOnce (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    std::array<rig::SpectralFreeze, 2> engines;
    Source source;
    juce::AudioBuffer<float> buffer (2, 1);
    for (auto& e : engines)
        e.prepare (rate);
    for (int i = 0; i < (int) rate; ++i)
    {
        source.fill (buffer, 1, rate);
        engines[0].step (buffer.getSample (0, 0));
        engines[1].step (buffer.getSample (1, 0));
    }
    BlockCosts costs;
    for (auto _ : state)
    {
        costs.time ([&] {
            for (auto& e : engines)
            {
                e.capture();
                while (e.analysisStep())
                {
                }
            }
        });
        costs.endCycle();
    }
    state.SetLabel ("two engines' snapshot in one go");
    costs.report (state, 64, rate);
}
BENCHMARK (freezeSnapshotAtOnce)->ArgName ("rate")->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);

// The pitch pedal at the toe of "+2 oitavas" (ratio 4), stereo, "Classic", after a second of signal: the reader
// splices every few hundred samples and each splice searches its whole window.
struct SpliceRun
{
    static constexpr int blockSize = 64;

    explicit SpliceRun (double sampleRate) : rate (sampleRate), info { sampleRate, 120.0 }
    {
        for (int b = 0; b < (int) rate / blockSize; ++b)
            play();
    }

    void play()
    {
        source.fill (buffer, blockSize, rate);
        block->process (buffer, blockSize, info);
    }

    // At ratio 4 the reader splices about every 1100 samples: every cycle of 24 buffers (at 48 kHz) holds a splice.
    void timeCycle (BlockCosts& costs)
    {
        for (int b = 0; b < 24 * (int) (rate / 48000.0); ++b)
        {
            source.fill (buffer, blockSize, rate);
            costs.time ([&] { block->process (buffer, blockSize, info); });
        }
        costs.endCycle();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double rate;
    const rig::ProcessInfo info;
    std::unique_ptr<rig::Block> block =
        makeBlock ("pitch_whammy", rate, blockSize, { { "mode", 0.0f }, { "position", 100.0f }, { "canais", 1.0f } });
    juce::AudioBuffer<float> buffer { 2, blockSize };
    Source source;
};

void splice (benchmark::State& state)
{
    SpliceRun run ((double) state.range (0));
    state.SetLabel ("pitch_whammy +24 st stereo Classic");
    BlockCosts costs;
    for (auto _ : state)
        run.timeCycle (costs);
    costs.report (state, SpliceRun::blockSize, run.rate);
}
BENCHMARK (splice)->ArgName ("rate")->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);

/** What a splice adds to its buffer: the lightest of the cycles' heaviest buffers over the median buffer. */
double spliceSeconds (BlockCosts& costs)
{
    auto each = costs.each;
    std::nth_element (each.begin(), each.begin() + (long) each.size() / 2, each.end());
    return *std::min_element (costs.cycleWorst.begin(), costs.cycleWorst.end()) - each[each.size() / 2];
}

// The splice's own cost at 96 kHz against 48 kHz, the two played in turn. At twice the rate the search window
// holds twice the candidates and its stretch twice the samples; the search strides by 4 above 60 kHz, not 2, so
// the splice costs about twice its 48 kHz figure. Near four times, the search ran at the 48 kHz stride.
void spliceAt96kHz (benchmark::State& state)
{
    SpliceRun low (48000.0), high (96000.0);
    state.SetLabel ("pitch_whammy +24 st stereo Classic, splice at 96 kHz over 48 kHz");
    BlockCosts lowCosts, highCosts;
    for (auto _ : state)
    {
        low.timeCycle (lowCosts);
        high.timeCycle (highCosts);
    }
    const double lowSplice = spliceSeconds (lowCosts), highSplice = spliceSeconds (highCosts);
    state.counters["splice_us_48k"] = lowSplice * 1e6;
    state.counters["splice_us_96k"] = highSplice * 1e6;
    state.counters["splice_96k_over_48k"] = highSplice / lowSplice;
}
BENCHMARK (spliceAt96kHz)->Unit (benchmark::kMicrosecond);
} // namespace
