// Cost of the whole audio road with the starter rig: the standard capture, a 0.5 s room response, the
// digital delay and the hall, at 48 kHz for the buffer sizes a player uses.

#include "ScratchHome.h"

#include "app/BrevoxProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

using bench_support::scratchHome;

juce::File halfSecondResponse()
{
    const juce::File source (juce::String (TARVOLEN_TESTDATA) + "/ir/room-stereo-48k-24bit.wav");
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
    for (auto* b : p.rig.allBlocks())
        if (b->type->id == type)
            return b;
    return nullptr;
}

void processBlockStarterRig (benchmark::State& state)
{
    scratchHome();
    const juce::ScopedJuceInitialiser_GUI juce; // the parameter tree needs a message manager
    const int blockSize = (int) state.range (0);
    BrevoxProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    const juce::File data (TARVOLEN_TESTDATA);
    if (auto* nam = blockOfType (processor, "nam"))
        if (const auto error = nam->loadFile (data.getChildFile ("nam/standard-a.nam")); error.isNotEmpty())
            state.SkipWithError (error.toRawUTF8());
    if (auto* ir = blockOfType (processor, "ir"))
        if (const auto error = ir->loadFile (halfSecondResponse()); error.isNotEmpty())
            state.SkipWithError (error.toRawUTF8());
    processor.rig.rebuild();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (3);
    const auto fill = [&] {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.1f * (random.nextFloat() - 0.5f));
    };
    // A second of audio first, so the response loaded in the background is the one measured.
    for (int i = 0; i < (int) rate / blockSize; ++i)
    {
        fill();
        processor.processBlock (buffer, midi);
    }

    std::vector<double> seconds;
    for (auto _ : state)
    {
        state.PauseTiming();
        fill();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        seconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }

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
}
BENCHMARK (processBlockStarterRig)->ArgName ("block")->Arg (64)->Arg (128)->Iterations (3000)->Unit (benchmark::kMicrosecond);
} // namespace
