// Cost of the whole audio road with the starter rig (the standard capture, a 0.5 s or 3.3 s room response, the
// digital delay and the hall) and with a twelve-block gig rig, at 48 kHz for the buffer sizes a player uses; and
// of the work around it: the tuner's analysis, the test sound and the processor's timer.
//
// With TARVOLEN_OUTPUT_HASH=1 in the environment the road benchmarks also print a hash (64-bit FNV-1a of the
// samples' bits, both channels) of the output of the buffers they time, on a line of its own, e.g.
//   TARVOLEN_OUTPUT_HASH=1 tarvolen_app_bench --benchmark_filter=GigRig
// The rigs finish their background work before the first buffer and the input is seeded, so the hash only changes
// when the sound does. g++ fuses multiply-adds across whatever it inlines, so a change that only moves files
// between unity units can still change the last bits; to check such a change, build both sides with
// -ffp-contract=off added to tarvolen_configure_target's options (it costs 10 to 25 % in several blocks, so the
// product keeps the fused sums).

#include "ScratchHome.h"

#include "app/BrevoxProcessor.h"
#include "bench/BlockTiming.h"
#include "bench/BufferCosts.h"
#include "tests/rig/model/MessageLoop.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

using bench_support::scratchHome;

// The measured room of the test data (3.3 s), or its first half second, as a guitarist loads either.
juce::File roomResponse (bool whole)
{
    const juce::File source (juce::String (TARVOLEN_TESTDATA) + "/ir/room-stereo-48k-24bit.wav");
    if (whole)
        return source;
    const auto out = scratchHome().getChildFile ("room-0.5s.wav");
    if (out.existsAsFile())
        return out;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));
    const int length = (int) (0.5 * reader->sampleRate);
    juce::AudioBuffer<float> samples ((int) reader->numChannels, length);
    reader->read (&samples, 0, length, 0, true, true);
    auto stream = std::make_unique<juce::FileOutputStream> (out);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), reader->sampleRate, reader->numChannels, 24, {}, 0));
    stream.release();
    writer->writeFromAudioSampleBuffer (samples, 0, length);
    return out;
}

rig::Block* blockOfType (BrevoxProcessor& p, const char* type)
{
    for (auto* b : p.parts().rig.allBlocks())
        if (b->type().id == type)
            return b;
    return nullptr;
}

bool outputHashWanted()
{
    const char* const wanted = std::getenv ("TARVOLEN_OUTPUT_HASH");
    return wanted != nullptr && std::strcmp (wanted, "1") == 0;
}

/** 64-bit FNV-1a over the bits of the buffer's samples, channel after channel. */
void hashSamples (std::uint64_t& hash, const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            std::uint32_t bits;
            const float sample = buffer.getSample (c, i);
            std::memcpy (&bits, &sample, sizeof bits);
            for (int byte = 0; byte < 4; ++byte)
            {
                hash ^= (bits >> (8 * byte)) & 0xFFu;
                hash *= 1099511628211ull;
            }
        }
}

// Waits until no block of the rig loads a file or finishes a preparation on a load thread, and every rebuild those
// asked for through the message loop has run: until then the sound depends on when those threads finish.
void awaitBackgroundWork (benchmark::State& state, BrevoxProcessor& processor)
{
    const auto busy = [&] {
        for (auto* b : processor.parts().rig.allBlocks())
            if (b->isFileLoadPending() || b->preparationLeft())
                return true;
        return false;
    };
    for (;;)
    {
        if (! testcat::pumpUntil ([&] { return ! busy(); }, 60000))
        {
            state.SkipWithError ("the rig's background work did not finish within a minute");
            return;
        }
        // Messages run in order: once this one has, so has every completion posted before it.
        auto delivered = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
        testcat::pumpUntil ([&] { return delivered->load(); }, 60000);
        if (! busy())
            return;
    }
}

// A second of audio first, to warm the caches and settle the fades; then the share of a core each buffer takes
// through the whole audio road, in elapsed time and in the audio thread's own CPU time (which a machine busy with
// other work does not inflate).
void measureProcessBlock (benchmark::State& state, BrevoxProcessor& processor, int blockSize, const juce::String& rigName)
{
    awaitBackgroundWork (state, processor);
    const bool hashing = outputHashWanted();
    std::uint64_t hash = 14695981039346656037ull;
    std::int64_t hashed = 0;
    float peak = 0.0f;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (3);
    const auto fill = [&] {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.1f * (random.nextFloat() - 0.5f));
    };
    for (int i = 0; i < (int) rate / blockSize; ++i)
    {
        fill();
        processor.processBlock (buffer, midi);
    }

    std::vector<double> seconds;
    double threadTotal = 0.0, threadWorst = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        fill();
        state.ResumeTiming();
        const double threadStart = bench_support::threadSeconds();
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        seconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        const double threadSpent = bench_support::threadSeconds() - threadStart;
        threadTotal += threadSpent;
        threadWorst = std::max (threadWorst, threadSpent);
        if (hashing)
        {
            state.PauseTiming();
            hashSamples (hash, buffer);
            ++hashed;
            peak = std::max (peak, buffer.getMagnitude (0, blockSize));
            state.ResumeTiming();
        }
    }
    if (hashing)
        std::printf ("%s, %d-sample buffers: output hash %016llx over %lld buffers (peak %.3f)\n", rigName.toRawUTF8(),
                     blockSize, (unsigned long long) hash, (long long) hashed, (double) peak);

    const double bufferSeconds = blockSize / rate;
    double sum = 0.0;
    for (double s : seconds)
        sum += s;
    const double mean = sum / (double) std::max<size_t> (1, seconds.size());
    std::sort (seconds.begin(), seconds.end());
    const double worst = seconds.empty() ? 0.0 : seconds.back();
    const double p99 = seconds.empty() ? 0.0 : seconds[(size_t) (0.99 * (double) (seconds.size() - 1))];
    state.counters["core_share_mean_pct"] = 100.0 * mean / bufferSeconds;
    state.counters["core_share_p99_pct"] = 100.0 * p99 / bufferSeconds;
    state.counters["core_share_worst_pct"] = 100.0 * worst / bufferSeconds;
    state.counters["ns_per_sample"] = 1e9 * mean / blockSize;
    state.counters["thread_cpu_mean_pct"] = 100.0 * threadTotal / (double) std::max<size_t> (1, seconds.size()) / bufferSeconds;
    // The slowest buffer in the audio thread's own time: a heavy buffer of the work shows here, another
    // program's time slice does not.
    state.counters["thread_cpu_worst_pct"] = 100.0 * threadWorst / bufferSeconds;
}

void loadInto (benchmark::State& state, rig::Block* block, const juce::File& file)
{
    if (block == nullptr)
        state.SkipWithError ("no block for the file");
    else if (const auto error = block->loadFile (file).portuguese(); error.isNotEmpty())
        state.SkipWithError (error.toRawUTF8());
}

void processBlockStarterRig (benchmark::State& state)
{
    scratchHome();
    const juce::ScopedJuceInitialiser_GUI juce; // the parameter tree needs a message manager
    const int blockSize = (int) state.range (0);
    BrevoxProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    const juce::File data (TARVOLEN_TESTDATA);
    loadInto (state, blockOfType (processor, "nam"), data.getChildFile ("nam/standard-a.nam"));
    loadInto (state, blockOfType (processor, "ir"), roomResponse (state.range (1) != 500));
    processor.parts().rig.rebuild();
    measureProcessBlock (state, processor, blockSize, "starter rig, " + juce::String (state.range (1)) + " ms room");
}
BENCHMARK (processBlockStarterRig)
    ->ArgNames ({ "block", "ir_ms" })
    ->ArgsProduct ({ { 64, 128 }, { 500, 3300 } })
    ->Iterations (3000)
    ->Unit (benchmark::kMicrosecond);

// A player's gig rig of twelve blocks: a compressor, the octaver, an overdrive, a capture, the British amplifier
// and cabinet, a second capture and the 3.3 s room on the first path; a chorus, a delay, the shimmer and the
// hall on the second.
void processBlockGigRig (benchmark::State& state)
{
    scratchHome();
    const juce::ScopedJuceInitialiser_GUI juce;
    const int blockSize = (int) state.range (0);
    BrevoxProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    auto& rig = processor.parts().rig;
    rig.clear ("Gig");
    const char* const firstPath[] = { "comp_sp", "pitch_micro", "od_glory", "nam", "amp_brit", "cab_brit", "nam", "ir" };
    const char* const secondPath[] = { "mod_supreme", "dly_digital", "rev_shimmer", "rev_hall" };
    std::vector<rig::Block*> blocks;
    for (int slot = 0; slot < (int) std::size (firstPath); ++slot)
        blocks.push_back (rig.addBlock ({ 0, 0, slot }, firstPath[slot]));
    for (int slot = 0; slot < (int) std::size (secondPath); ++slot)
        blocks.push_back (rig.addBlock ({ 1, 0, slot }, secondPath[slot]));
    const juce::File data (TARVOLEN_TESTDATA);
    loadInto (state, blocks[3], data.getChildFile ("nam/standard-a.nam"));
    loadInto (state, blocks[6], data.getChildFile ("nam/standard-b.nam"));
    loadInto (state, blocks[7], roomResponse (true));
    rig.rebuild();
    measureProcessBlock (state, processor, blockSize, "gig rig");
}
BENCHMARK (processBlockGigRig)->ArgName ("block")->Arg (64)->Arg (128)->Iterations (3000)->Unit (benchmark::kMicrosecond);

// The tuner screen's analysis, one call as its 30 Hz timer makes it, on a held low A rich in harmonics.
void tunerAnalyse (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    rig::Tuner tuner;
    tuner.prepare (sampleRate);
    std::vector<float> held ((size_t) rig::Tuner::ringSize);
    for (int i = 0; i < rig::Tuner::ringSize; ++i)
    {
        double x = 0.0;
        for (int n = 1; n <= 12; ++n)
            x += std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * n * i / sampleRate) / n;
        held[(size_t) i] = (float) (0.2 * x);
    }
    tuner.write (held.data(), held.data(), rig::Tuner::ringSize);
    for (int call = 0; call < 3; ++call) // past the attack's hold-off
        tuner.analyse (440.0f);

    for (auto _ : state)
        benchmark::DoNotOptimize (tuner.analyse (440.0f));
    // The thread's CPU time per call, as a share of the message thread when called 30 times a second.
    state.counters["message_thread_pct_at_30Hz"] =
        benchmark::Counter (1.0 / 3000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (tunerAnalyse)->ArgName ("rate")->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);

// The test chord rendered over the input, as the audio road does while it plays.
void testSoundRender (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    rig::dsp::TestSound sound;
    sound.prepare (rate);
    std::vector<float> out ((size_t) blockSize);
    bench_support::timeBlocks (state, blockSize, 1024, rate, [&] {
        if (! sound.isActive())
            sound.start();
        sound.render (out.data(), blockSize);
    });
}
BENCHMARK (testSoundRender)->ArgName ("block")->Arg (64)->Arg (256)->Unit (benchmark::kMicrosecond);

// One timer tick that finds a full MIDI queue and updates the meters.
void drainMidiAndUpdateMeters (benchmark::State& state)
{
    scratchHome();
    const juce::ScopedJuceInitialiser_GUI juce;
    BrevoxProcessor processor;
    processor.prepareToPlay (rate, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double total = 0.0;
    std::int64_t ticks = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        buffer.clear();
        for (int i = 0; i < tv::MidiQueue::midiQueueSize - 1; ++i)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, i % 128, 64), i);
        processor.processBlock (buffer, midi);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        processor.parts().midiControl.drainMidi();
        processor.parts().meters.updateMeters();
        total += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        ++ticks;
    }
    state.counters["us_per_tick"] = 1e6 * total / (double) std::max<std::int64_t> (ticks, 1);
}
BENCHMARK (drainMidiAndUpdateMeters)->Unit (benchmark::kMicrosecond);
} // namespace
