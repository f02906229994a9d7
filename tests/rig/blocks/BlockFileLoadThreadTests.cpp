#include "tests/rig/model/MessageLoop.h"
#include "tests/rig/model/RigHarness.h"
#include "tests/support/LargestStep.h"
#include "tests/support/TempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int blockSize = 128;
constexpr float input = 0.8f;

/** A capture that multiplies by `gain`: a one-tap linear model at no stated rate, so it plays at the host rate. */
juce::File writeGainCapture (const juce::File& file, float gain)
{
    file.replaceWithText (R"({"version": "0.5.0", "architecture": "Linear", "config": {"receptive_field": 1, "bias": false}, "weights": [)"
                          + juce::String (gain) + "]}");
    return file;
}

juce::File writeMonoResponse (const juce::File& file, const std::vector<float>& taps)
{
    juce::AudioBuffer<float> samples (1, (int) taps.size());
    for (int i = 0; i < (int) taps.size(); ++i)
        samples.setSample (0, i, taps[(size_t) i]);
    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 1, 24, {}, 0));
    if (writer == nullptr)
    {
        ADD_FAILURE() << "cannot write " << file.getFullPathName();
        return file;
    }
    stream.release();
    writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    return file;
}

/** Sets a parameter in the live set and every scene, so a scene change on the audio thread keeps it. */
void setEverywhere (rig::Block& block, const char* paramId, float value)
{
    const int index = block.type().paramIndex (paramId);
    ASSERT_GE (index, 0) << paramId;
    block.setLiveValue (index, value);
    block.setValueInEveryScene (index, value);
}

/**
    The audio thread of these tests: plays a constant level through the rig as fast as it can and publishes
    the range of each finished buffer, so the message thread can wait for a loaded file to be heard.
*/
class AudioThread
{
public:
    explicit AudioThread (testcat::RigHarness& harness) : h (harness)
    {
        thread = std::thread ([this] {
            for (int step = 0; ! stop.load(); ++step)
            {
                h.controls.scene = (step / 50) % 2;
                h.run (blockSize, input, input);
                float low = h.out (0, 0), high = low;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const float v = h.out (ch, i);
                        if (! std::isfinite (v))
                            nonFinite.fetch_add (1);
                        low = std::min (low, v);
                        high = std::max (high, v);
                    }
                lowest.store (low);
                highest.store (high);
                buffers.fetch_add (1);
                std::this_thread::yield();
            }
        });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    /** Whether every sample of the latest buffer was `expected`. */
    bool plays (float expected) const
    {
        return std::abs (lowest.load() - expected) < 1e-5f && std::abs (highest.load() - expected) < 1e-5f;
    }

    std::atomic<int> buffers { 0 };
    std::atomic<int> nonFinite { 0 };

private:
    testcat::RigHarness& h;
    std::atomic<float> lowest { 0.0f }, highest { 0.0f };
    std::atomic<bool> stop { false };
    std::thread thread;
};

// Captures and impulse responses load on background threads in bursts of requests while the audio thread
// plays the rig. After each burst the newest file of each block is what plays and is reported, once and with
// success, and no buffer ever carries a non-finite sample.
TEST (BlockFileLoads, CaptureAndCabinetLoadWhileTheAudioThreadPlays)
{
    const testcat::TempFolder scratch { "fileloads" };
    // The convolution scales every response to the same energy (0.125 / root of its sum of squares), so
    // one tap plays at 0.125 and two equal taps at 0.25 / sqrt 2 for a constant input.
    struct Files
    {
        juce::File capture, response;
        float level;
    };
    const Files quiet { writeGainCapture (scratch.file ("half.nam"), 0.5f), writeMonoResponse (scratch.file ("one-tap.wav"), { 0.9f }),
                        input * 0.5f * 0.125f };
    const Files loud { writeGainCapture (scratch.file ("double.nam"), 2.0f),
                       writeMonoResponse (scratch.file ("two-taps.wav"), { 0.6f, 0.6f }), input * 2.0f * 0.25f / std::sqrt (2.0f) };

    juce::StringArray statuses;
    testcat::RigHarness h (blockSize);
    auto* capture = h.rig.addBlock ({ 0, 0, 0 }, "nam");
    auto* cabinet = h.rig.addBlock ({ 0, 0, 1 }, "ir");
    ASSERT_NE (capture, nullptr);
    ASSERT_NE (cabinet, nullptr);
    setEverywhere (*cabinet, "lowcut", 20.0f);
    setEverywhere (*cabinet, "highcut", 20000.0f);
    h.rig.rebuild();
    h.rig.onStatus = [&statuses] (const rig::Report& report) { statuses.add (report.portuguese()); };

    AudioThread audio (h);
    constexpr int rounds = 6;
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        // Alternate files within a burst, ending on this round's pair; only the last request of each block reports.
        const auto& last = round % 2 == 0 ? loud : quiet;
        const auto& other = round % 2 == 0 ? quiet : loud;
        // Counted before the burst: small files can load and play before the last request returns, and a
        // starved audio thread may then run no further buffer before the check.
        const int buffersBefore = audio.buffers.load();
        for (int request = 0; request < 5; ++request)
        {
            const auto& files = request % 2 == 0 ? last : other;
            h.rig.loadBlockFile (capture, files.capture);
            h.rig.loadBlockFile (cabinet, files.response);
        }
        ASSERT_TRUE (testcat::pumpUntil ([&] { return statuses.size() == 2 * (round + 1) && audio.plays (last.level); }, 20000))
            << "statuses " << statuses.size() << ", expected level " << last.level;
        EXPECT_GT (audio.buffers.load(), buffersBefore);
        EXPECT_EQ (capture->getLoadedFile(), last.capture);
        EXPECT_EQ (cabinet->getLoadedFile(), last.response);
    }
    for (const auto& text : statuses)
        EXPECT_EQ (text, "");
    EXPECT_EQ (audio.nonFinite.load(), 0);
}

// A player loads a response into an empty cabinet block they hear, so the dry guitar: the guitar plays on while the
// file loads and the block then fades from it to the cabinet, with no hole (no exact zero beyond a single sample) and
// no step larger than the tone's own and a 10 ms fade's. The response inverts, so the cabinet is told from the guitar.
TEST (BlockFileLoads, AResponseLoadedIntoAHeardEmptyCabinetTakesOverWithoutAHoleOrAStep)
{
    constexpr double rate = 48000.0, hz = 220.0, amplitude = 0.5;
    const testcat::TempFolder scratch { "empty-cabinet" };
    const auto inverting = writeMonoResponse (scratch.file ("inverting.wav"), { -0.9f });
    for (const int bufferSize : { 32, 128, 480 })
    {
        SCOPED_TRACE (bufferSize);
        testcat::RigHarness h (bufferSize, rate);
        juce::StringArray statuses;
        h.rig.onStatus = [&statuses] (const rig::Report& report) { statuses.add (report.portuguese()); };
        auto* cabinet = h.rig.addBlock ({ 0, 0, 0 }, "ir");
        ASSERT_NE (cabinet, nullptr);
        setEverywhere (*cabinet, "lowcut", 20.0f);
        setEverywhere (*cabinet, "highcut", 20000.0f);
        std::vector<float> in, out;
        const auto play = [&] (double seconds) { h.playSine ((int) std::ceil (seconds * rate / bufferSize), bufferSize, hz, amplitude, in, out); };

        play (0.1);
        h.rig.loadBlockFile (cabinet, inverting);
        play (0.1); // the load ends meanwhile or later; the rig hears of it only when this thread next asks
        ASSERT_TRUE (testcat::pumpUntil ([&statuses] { return statuses.size() == 1; }, 20000));
        ASSERT_EQ (statuses[0], "");
        play (0.2);

        const testsupport::LargestStep largest (out);
        EXPECT_LE (largest.size, amplitude * 2.0 * M_PI * hz / rate + amplitude / (0.010 * rate)) << "at sample " << largest.at;
        EXPECT_LE (testsupport::longestZeroRun (out), 1u) << "a hole in the tone";
        for (size_t i = out.size() - (size_t) bufferSize; i < out.size(); ++i)
            ASSERT_NEAR (out[i], -0.125f * in[i], 1.0e-4f) << "the cabinet plays whole once its fade is over";
    }
}
} // namespace
