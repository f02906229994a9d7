#include "ProcessorHarness.h"

#include "app/TestSound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using testing_support::ProcessorHarness;

std::vector<float> render (rig::dsp::TestSound& sound, int numSamples)
{
    std::vector<float> out ((size_t) numSamples);
    sound.render (out.data(), numSamples);
    return out;
}

TEST (TestSound, SixStringsStrummedAndSilentAfterFiveAndAHalfSeconds)
{
    rig::dsp::TestSound sound;
    sound.prepare (48000.0);
    const size_t periods[] = { 582, 389, 291, 231, 194, 146 };
    for (size_t k = 0; k < 6; ++k)
        EXPECT_EQ (sound.lines[k].size(), periods[k] + 2) << k;

    // The first noise value from the generator's starting state, through the pluck's smoothing and the output gain.
    const std::uint32_t x = 22222u * 1664525u + 1013904223u;
    const float u = (float) ((x >> 9) & 0x7FFF) / 16384.0f - 1.0f;
    sound.start();
    float first = 0.0f;
    sound.render (&first, 1);
    EXPECT_FLOAT_EQ (first, 0.16f * 0.4f * u);
    EXPECT_NEAR (first, -0.0442852f, 1e-6f);

    // One string every 25 ms: string k is plucked at sample 1200 k.
    for (int k = 1; k < 6; ++k)
    {
        render (sound, 1200 * k - (int) sound.position);
        EXPECT_FALSE (sound.sounding[(size_t) k]) << k;
        render (sound, 1);
        EXPECT_TRUE (sound.sounding[(size_t) k]) << k;
    }

    const auto rest = render (sound, 264000 - (int) sound.position);
    EXPECT_GT (*std::max_element (rest.begin() + 96000, rest.end()), 0.0f); // the second strum rings on
    EXPECT_TRUE (sound.isActive());
    render (sound, 1); // sample 264000 is the last one
    EXPECT_FALSE (sound.isActive());
    const auto after = render (sound, 1000);
    EXPECT_TRUE (std::all_of (after.begin(), after.end(), [] (float s) { return s == 0.0f; }));
}

TEST (TestSound, ASecondPlaySoundsDifferent)
{
    rig::dsp::TestSound sound;
    sound.prepare (48000.0);
    sound.start();
    const auto first = render (sound, 9600);
    sound.start();
    const auto second = render (sound, 9600);
    EXPECT_NE (first, second);

    // Preparing again stops it.
    sound.prepare (44100.0);
    EXPECT_FALSE (sound.isActive());
    EXPECT_EQ (sound.lines[0].size(), 535u + 2);
}

// The processor with an empty rig, so its output is the test sound through the mute fade.
struct TestSoundRoad : ::testing::Test
{
    TestSoundRoad() { h.emptyRig(); }

    /** Runs whole buffers of silent input for about `seconds`; returns the loudest output sample. */
    float play (double seconds)
    {
        float loudest = 0.0f;
        for (int b = 0; b < (int) (seconds * ProcessorHarness::rate) / h.block; ++b)
            loudest = std::max (loudest, h.run (0.0f).getMagnitude (0, h.block));
        return loudest;
    }

    ProcessorHarness h { 480 };
};

TEST_F (TestSoundRoad, IsHeardThroughTheOutputCut)
{
    auto& p = *h.processor;
    p.outputCut = true;
    play (0.05);
    ASSERT_EQ (p.muteFade, 0.0f);

    p.testSoundRequest = true;
    EXPECT_GT (play (0.1), 0.01f);
    EXPECT_TRUE (p.testSoundPlaying.load());
    EXPECT_FALSE (p.testSoundRequest.load());
    EXPECT_NEAR (p.muteFade, 0.1f / 0.3f, 1e-3f); // rising over 300 ms
    play (0.2);
    EXPECT_NEAR (p.muteFade, 1.0f, 1e-3f);

    int buffers = 30;
    while (p.testSoundPlaying.load() && buffers < 1000)
    {
        h.run (0.0f);
        ++buffers;
    }
    // Its 264001 samples end in buffer 551; buffer 552 finds it stopped and fades out within its 10 ms.
    EXPECT_EQ (buffers, 552);
    EXPECT_EQ (p.muteFade, 0.0f);
    EXPECT_EQ (h.run (0.3f).getMagnitude (0, h.block), 0.0f);
}

TEST_F (TestSoundRoad, ANewRateStopsIt)
{
    h.processor->testSoundRequest = true;
    play (0.1);
    ASSERT_TRUE (h.processor->testSoundPlaying.load());
    h.processor->prepareToPlay (44100.0, h.block);
    EXPECT_FALSE (h.processor->testSound.isActive());
    EXPECT_FALSE (h.processor->testSoundPlaying.load());
    EXPECT_EQ (play (0.1), 0.0f);
}

TEST_F (TestSoundRoad, ABufferLongerThanItsRenderBufferKeepsTheInput)
{
    auto& p = *h.processor;
    p.testSoundRequest = true;
    play (0.1);
    const auto position = p.testSound.position;
    ASSERT_EQ (p.testSoundBuffer.size(), 4u * 480);

    juce::AudioBuffer<float> longer (2, 2000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (longer.getWritePointer (c), 0.25f, 2000);
    p.processBlock (longer, h.midi);
    EXPECT_FLOAT_EQ (longer.getSample (0, 1999), 0.25f);
    EXPECT_EQ (p.testSound.position, position);
    EXPECT_TRUE (p.testSoundPlaying.load());
}
} // namespace
