/*
 * Runs a gain ramp over a small stereo buffer, up and then down, and compares single samples with
 * values worked out by hand.
 */
#include "rig/dsp/SmoothedGain.h"

#include <gtest/gtest.h>

// Both channels take the same value each sample while the gain ramps, and only the channels asked for.
TEST (SmoothedGain, RampsBothChannelsAlikeAndLeavesTheRest)
{
    rig::LinearSmoothedGain gain;
    // Four steps from 0 to 2 add 0.5 each, and the gain then holds at 2 for the last samples.
    gain.reset (4);
    gain.setTargetValue (2.0f);

    juce::AudioBuffer<float> buffer (2, 6);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), ch == 0 ? 1.0f : -1.0f, 6);
    rig::applySmoothedGain (gain, buffer, 6, 2);
    const float expected[] = { 0.5f, 1.0f, 1.5f, 2.0f, 2.0f, 2.0f };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), expected[i]) << i;
        EXPECT_EQ (buffer.getSample (1, i), -expected[i]) << i;
    }

    buffer.clear();
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, 6);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 1.0f, 6);
    gain.setTargetValue (0.0f);
    // The ramp down starts from 2, so the first sample gets 1.5. Sample 3 lies past the three
    // asked for and keeps its 1.
    rig::applySmoothedGain (gain, buffer, 3, 1);
    EXPECT_EQ (buffer.getSample (0, 0), 1.5f);
    EXPECT_EQ (buffer.getSample (0, 3), 1.0f);
    EXPECT_EQ (buffer.getSample (1, 0), 1.0f);
}
