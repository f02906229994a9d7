#include "rig/dsp/Gain.h"

#include <gtest/gtest.h>

#include <limits>

// The levels lean on juce::Decibels' floors: meters and compressor detectors read silence, negative swings and
// levels under their floor as the floor, and a level control at its floor is silent, not nearly so.
TEST (Gain, DecibelsStopAtTheFloor)
{
    using juce::Decibels;
    EXPECT_EQ (Decibels::gainToDecibels (1.0f), 0.0f);
    EXPECT_NEAR (Decibels::gainToDecibels (0.5f), -6.0206f, 1.0e-4f);
    EXPECT_NEAR (Decibels::gainToDecibels (Decibels::decibelsToGain (-42.0f)), -42.0f, 1.0e-4f);
    EXPECT_EQ (Decibels::gainToDecibels (0.0f), -100.0f);
    EXPECT_EQ (Decibels::gainToDecibels (-0.5f), -100.0f);
    EXPECT_EQ (Decibels::gainToDecibels (1.0e-6f), -100.0f);
    EXPECT_NEAR (Decibels::gainToDecibels (1.0e-6f, -180.0f), -120.0f, 1.0e-4f);
    EXPECT_EQ (Decibels::gainToDecibels (1.0e-12f, -180.0f), -180.0f);

    EXPECT_EQ (Decibels::decibelsToGain (-100.0f), 0.0f);
    EXPECT_GT (Decibels::decibelsToGain (-99.9f), 0.0f);
    EXPECT_EQ (Decibels::decibelsToGain (rig::levelSilenceDb, rig::levelSilenceDb), 0.0f);
    EXPECT_GT (Decibels::decibelsToGain (-110.0f, rig::levelSilenceDb), 0.0f) << "the capture's floor lies lower";
    EXPECT_EQ (Decibels::decibelsToGain (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (Gain, TheVolumeKnobGivesUnityAtFive)
{
    EXPECT_FLOAT_EQ (rig::volumeKnobGain (5.0f), 1.0f);
    EXPECT_NEAR (rig::volumeKnobGain (10.0f), juce::Decibels::decibelsToGain (12.0f), 1.0e-6f);
    EXPECT_NEAR (rig::volumeKnobGain (5.0f, -6.0f), juce::Decibels::decibelsToGain (-6.0f), 1.0e-6f);
}
