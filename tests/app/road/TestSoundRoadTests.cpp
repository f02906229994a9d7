#include "tests/app/ProcessorHarness.h"
#include "tests/app/road/AudioRoadProbe.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using testing_support::ProcessorHarness;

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
    auto& road = h.processor->parts().road;
    tv::AudioRoadProbe { road }.outputCut() = true;
    play (0.05);
    ASSERT_EQ (tv::AudioRoadProbe { road }.muteFade(), 0.0f);

    road.requestTestSound();
    EXPECT_GT (play (0.1), 0.01f);
    EXPECT_TRUE (road.isTestSoundPlaying());
    EXPECT_FALSE (road.isTestSoundRequested());
    EXPECT_NEAR (tv::AudioRoadProbe { road }.muteFade(), 0.1f / 0.3f, 1e-3f); // rising over 300 ms
    play (0.2);
    EXPECT_NEAR (tv::AudioRoadProbe { road }.muteFade(), 1.0f, 1e-3f);

    int buffers = 30;
    while (road.isTestSoundPlaying() && buffers < 1000)
    {
        h.run (0.0f);
        ++buffers;
    }
    // Its 264001 samples end in buffer 551; buffer 552 finds it stopped and fades out within its 10 ms.
    EXPECT_EQ (buffers, 552);
    EXPECT_EQ (tv::AudioRoadProbe { road }.muteFade(), 0.0f);
    EXPECT_EQ (h.run (0.3f).getMagnitude (0, h.block), 0.0f);
}

TEST_F (TestSoundRoad, ANewRateStopsIt)
{
    auto& road = h.processor->parts().road;
    road.requestTestSound();
    play (0.1);
    ASSERT_TRUE (road.isTestSoundPlaying());
    h.processor->prepareToPlay (44100.0, h.block);
    EXPECT_FALSE (tv::AudioRoadProbe { road }.testSound().isActive());
    EXPECT_FALSE (road.isTestSoundPlaying());
    EXPECT_EQ (play (0.1), 0.0f);
}

// The sound waits where it was while a buffer too long for it keeps the input: against a second processor that
// never had that buffer, the play goes on sample for sample alike.
TEST_F (TestSoundRoad, ABufferLongerThanItsRenderBufferKeepsTheInput)
{
    ProcessorHarness unbroken { 480 };
    unbroken.emptyRig();
    for (auto* harness : { &h, &unbroken })
    {
        harness->processor->parts().road.requestTestSound();
        for (int b = 0; b < 10; ++b)
            harness->run (0.0f);
    }
    auto& road = h.processor->parts().road;
    ASSERT_EQ (tv::AudioRoadProbe { road }.testSoundBufferSize(), 4u * 480);

    juce::AudioBuffer<float> longer (2, 2000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (longer.getWritePointer (c), 0.25f, 2000);
    h.processor->processBlock (longer, h.midi);
    EXPECT_FLOAT_EQ (longer.getSample (0, 1999), 0.25f);
    EXPECT_TRUE (road.isTestSoundPlaying());

    float loudest = 0.0f;
    for (int b = 0; b < 20; ++b)
    {
        const juce::AudioBuffer<float> expected (unbroken.run (0.0f));
        const auto& out = h.run (0.0f);
        loudest = std::max (loudest, out.getMagnitude (0, h.block));
        for (int i = 0; i < h.block; ++i)
            ASSERT_EQ (out.getSample (0, i), expected.getSample (0, i)) << "buffer " << b << ", sample " << i;
    }
    EXPECT_GT (loudest, 0.01f);
}
} // namespace
