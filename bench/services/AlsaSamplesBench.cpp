// What the ALSA stream's sample conversion costs a cycle, both ways (the capture's frames into the callback's
// channels, the callback's channels, held to full scale, into the playback's frames), for each format it opens, at
// the cycles a player runs: mean and worst cycle as a share of one core at 48 kHz.
#include "bench/BufferCosts.h"
#include "services/audio/alsa/AlsaSampleFormat.h"

#include <cmath>
#include <cstring>

namespace
{
void convertBothWays (benchmark::State& state)
{
    const auto& format = services::AlsaSampleFormat::offered()[(size_t) state.range (0)];
    const int frames = (int) state.range (1);
    constexpr int channels = 2;
    services::InterleavedFrames capture (format, channels, frames), playback (format, channels, frames);
    juce::AudioBuffer<float> samples (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            samples.setSample (c, i, 0.8f * std::sin (0.01f * (float) (i + c)));
    playback.fromChannels (samples, frames);
    std::memcpy (capture.data(), playback.data(), (size_t) (frames * capture.frameBytes()));
    bench_support::BlockCosts costs;
    for (auto _ : state)
        costs.time ([&] {
            capture.toChannels (samples, frames);
            playback.fromChannels (samples, frames);
            benchmark::DoNotOptimize (playback.data());
        });
    costs.report (state, frames, 48000.0);
    state.SetLabel (snd_pcm_format_name (format.alsa));
}

void formatsAndCycles (benchmark::internal::Benchmark* b)
{
    for (int f = 0; f < (int) services::AlsaSampleFormat::offered().size(); ++f)
        for (const int frames : { 64, 256, 1024 })
            b->Args ({ f, frames });
}
} // namespace

BENCHMARK (convertBothWays)->Apply (formatsAndCycles);
