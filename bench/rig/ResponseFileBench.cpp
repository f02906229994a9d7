// What reading a response costs, through the reader a block uses: a compressed one is decoded behind the wall of a
// child process, which a 1 s stereo FLAC at 48 kHz must cross well within 100 ms; a WAV is read in process. And
// what the Ogg setups a block may meet cost before and in the decoding process: the header walk of the largest
// file a block takes, and the decoding process's processor time for a setup just under the bound.
#include "rig/decoding/RegularFileStream.h"
#include "rig/bounded/ResponseFile.h"
#include "rig/bounded/VorbisSetup.h"
#include "tests/support/CompressedResponseBytes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <sys/resource.h>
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
/** `content` in a file of its own, padded with zero bytes to `bytes` where it is shorter, as audio pages follow. */
juce::File oggFile (const juce::String& name, juce::MemoryBlock content, size_t bytes)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tarvolen-" + name + "-" + juce::String (getpid()) + ".ogg");
    content.ensureSize (bytes, true);
    file.replaceWithData (content.getData(), content.getSize());
    return file;
}

void walk (benchmark::State& state, juce::File file)
{
    auto verdict = rig::bounded::VorbisSetup::Verdict::unreadable;
    for (auto _ : state)
    {
        rig::decoding::RegularFileStream in (file);
        benchmark::DoNotOptimize (verdict = rig::bounded::VorbisSetup::walk (in));
    }
    state.SetLabel (verdict == rig::bounded::VorbisSetup::Verdict::fits          ? "fits"
                    : verdict == rig::bounded::VorbisSetup::Verdict::tooMuchWork ? "too much work"
                                                                                 : "unreadable");
    file.deleteFile();
}

/** The largest file a block takes (about 39 MB), its setup seven dense books of 2^23 - 1 entries: 37 MB of entry
    lengths, each of which a walk that reads them at all reads. */
void oggSetupWalkOfTheLargestFile (benchmark::State& state)
{
    walk (state, oggFile ("largest-setup", testing_support::compressedBytes::oggOfUnorderedCodebooks (7, (1u << 23) - 1), 39000000));
}

/** A setup as large as the bound lets through whole: one dense book of 500,000 entries. */
void oggSetupWalkAtTheBound (benchmark::State& state)
{
    walk (state, oggFile ("bound-setup", testing_support::compressedBytes::oggOfUnorderedCodebooks (1, 500000), 0));
}

double childProcessorSeconds()
{
    rusage children {};
    ::getrusage (RUSAGE_CHILDREN, &children);
    return (double) children.ru_utime.tv_sec + (double) children.ru_stime.tv_sec
           + 1.0e-6 * (double) (children.ru_utime.tv_usec + children.ru_stime.tv_usec);
}

/** A read of `file` as a block's, whatever it says of it: the decoding process's processor time counted. */
void decodeSetup (benchmark::State& state, juce::File file)
{
    double child = 0.0;
    for (auto _ : state)
    {
        const auto before = childProcessorSeconds();
        benchmark::DoNotOptimize (rig::bounded::readResponse (file, rig::bounded::blockResponseLimits).refusal);
        child += childProcessorSeconds() - before;
    }
    state.counters["decoder_cpu_s"] = benchmark::Counter (child, benchmark::Counter::kAvgIterations);
    file.deleteFile();
}

/** Books of 491,505 entries in all, just under the bound: what a decoder builds before its first sample. */
void oggSetupJustUnderTheBound (benchmark::State& state)
{
    decodeSetup (state, oggFile ("under-bound", testing_support::compressedBytes::oggOfOrderedCodebooks (15, 15, true), 0));
}

/** The file of 1 MB that a bound growing with the file's size let through: 16 books of 2^19 - 1 entries. */
void oggSetupOfAMegabyteOfSixteenLargeBooks (benchmark::State& state)
{
    decodeSetup (state, oggFile ("megabyte-setup", testing_support::compressedBytes::oggOfOrderedCodebooks (16, 19, true), 1u << 20));
}
} // namespace

BENCHMARK (oggSetupWalkOfTheLargestFile)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK (oggSetupWalkAtTheBound)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (oggSetupJustUnderTheBound)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (oggSetupOfAMegabyteOfSixteenLargeBooks)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK (oneSecondStereoFlac)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (oneSecondStereoOgg)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (oneSecondStereoWav)->Unit (benchmark::kMillisecond)->UseRealTime();
