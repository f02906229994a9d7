// What reading a response costs, through the reader a block uses: a compressed one is decoded behind the wall of a
// child process, which a 1 s stereo FLAC at 48 kHz must cross well within 100 ms; a WAV is read in process.
#include "rig/bounded/ResponseFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <unistd.h>

namespace
{
/** One second of a decaying stereo tone at 48 kHz, written by JUCE's writer of the format into a file of its own. */
juce::File oneSecondFile (juce::AudioFormat&& format)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tarvolen-response-bench-" + juce::String (getpid()) + format.getFileExtensions()[0]);
    juce::AudioBuffer<float> response (2, 48000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < response.getNumSamples(); ++i)
            response.setSample (ch, i, 0.5f * std::sin (0.0576f * (float) (i + ch)) * std::exp (-0.0001f * (float) i));
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples());
    return file;
}

void read (benchmark::State& state, juce::File file)
{
    for (auto _ : state)
    {
        const auto response = rig::bounded::readResponse (file, rig::bounded::blockResponseLimits);
        if (response.refusal != rig::bounded::ResponseRefusal::none)
            state.SkipWithError ("refused");
        benchmark::DoNotOptimize (response.samples.getReadPointer (0));
    }
    file.deleteFile();
}

void oneSecondStereoFlac (benchmark::State& state)
{
    read (state, oneSecondFile (juce::FlacAudioFormat()));
}

void oneSecondStereoOgg (benchmark::State& state)
{
    read (state, oneSecondFile (juce::OggVorbisAudioFormat()));
}

void oneSecondStereoWav (benchmark::State& state)
{
    read (state, oneSecondFile (juce::WavAudioFormat()));
}
} // namespace

BENCHMARK (oneSecondStereoFlac)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (oneSecondStereoOgg)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (oneSecondStereoWav)->Unit (benchmark::kMillisecond)->UseRealTime();
