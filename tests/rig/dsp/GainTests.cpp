#include "rig/dsp/Gain.h"

#include <gtest/gtest.h>

// Meters and compressor detectors read silence, negative swings and levels under their floor as the floor.
TEST (Gain, GainToDbStopsAtTheFloor)
{
    EXPECT_EQ (rig::gainToDb (1.0f), 0.0f);
    EXPECT_NEAR (rig::gainToDb (0.5f), -6.0206f, 1.0e-4f);
    EXPECT_NEAR (rig::gainToDb (rig::dbToGain (-42.0f)), -42.0f, 1.0e-4f);
    EXPECT_EQ (rig::gainToDb (0.0f), -100.0f);
    EXPECT_EQ (rig::gainToDb (-0.5f), -100.0f);
    EXPECT_EQ (rig::gainToDb (1.0e-6f), -100.0f);
    EXPECT_NEAR (rig::gainToDb (1.0e-6f, -180.0f), -120.0f, 1.0e-4f);
    EXPECT_EQ (rig::gainToDb (1.0e-12f, -180.0f), -180.0f);
}
