/*
 * Runs the volume and gain blocks on known input and compares the samples that come out with
 * levels worked out by hand. The parameter indices are matched to their ids first, since the
 * blocks' settings hang on them; then come settled levels, the ramp towards a new level, and a
 * block added to a rig that is already playing. Most audio tests build a bare block with
 * makeBlock, change it with set and read what tailtest::run returns, while the last one drives a
 * whole rig. A block starts from silence, so a settled level can be read only after the 960
 * samples of its ramp.
 */
#include "rig/blocks/utility/UtilityParams.h"
#include "rig/blocks/utility/VolumeBlock.h"
#include "tests/rig/blocks/LinearRamp.h"
#include "tests/rig/blocks/NamedParams.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/model/RigHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tailtest::makeBlock;
using tailtest::set;

TEST (UtilityBlocks, NamedIndicesFindTheirParameters)
{
    using namespace rig::utilityParam;
    // Ties each index constant to the type and parameter id it must point at. The constants are
    // positions in a parameter list, so inserting or moving a parameter there without its constant
    // would make them name a different slot.
    blocktest::expectNamedParams ({
        { "util_volume", volume::volume, "volume" }, { "util_volume", volume::taper, "taper" },
        { "util_volume", volume::pan, "pan" }, { "util_volume", volume::width, "width" },
        { "util_gain", gain::gain, "gain" },
    });
}

// Steady left and right levels, read once every ramp has finished.
TEST (UtilityBlocks, SettledGains)
{
    constexpr float inL = 0.5f, inR = -0.25f;
    // Here mid is 0.125 and side is 0.375, so mid + side gives back the left 0.5 and mid - side
    // the right -0.25. Unequal inputs of opposite sign keep a swapped channel or a lost sign from
    // passing unnoticed.
    const float mid = (inL + inR) * 0.5f, side = (inL - inR) * 0.5f;
    const float logHalf = std::pow (10.0f, -1.5f);
    // The logarithmic curve is 10^(3(v - 1)), which gives about 0.0316 at 50 %. At 2.5 % the curve
    // alone would give about 0.00119, and the fade towards zero halves that to about 0.00059.
    const float logLow = 0.5f * std::pow (10.0f, 3.0f * (0.025f - 1.0f));
    struct Case
    {
        const char* name;
        const char* type;
        // Only what differs from the type's defaults is listed; an empty list tests the block as
        // it is built.
        std::vector<std::pair<const char*, float>> settings;
        float left, right;
    };
    const Case cases[] = {
        { "logarithmic at the top is unity", "util_volume", { { "taper", 0 } }, inL, inR },
        { "linear at the top is unity", "util_volume", { { "taper", 1 } }, inL, inR },
        { "logarithmic at 50 %", "util_volume", { { "volume", 50 } }, inL * logHalf, inR * logHalf },
        { "logarithmic at 2.5 % fades linearly", "util_volume", { { "volume", 2.5f } }, inL * logLow, inR * logLow },
        { "linear at 50 %", "util_volume", { { "volume", 50 }, { "taper", 1 } }, inL * 0.5f, inR * 0.5f },
        { "logarithmic at 0 is silence", "util_volume", { { "volume", 0 } }, 0, 0 },
        { "linear at 0 is silence", "util_volume", { { "volume", 0 }, { "taper", 1 } }, 0, 0 },
        { "hard left", "util_volume", { { "pan", -100 } }, std::sqrt (2.0f) * (mid + side), 0 },
        { "hard right", "util_volume", { { "pan", 100 } }, 0, std::sqrt (2.0f) * (mid - side) },
        { "width 0 folds to mono", "util_volume", { { "width", 0 } }, mid, mid },
        { "width 200 doubles the side", "util_volume", { { "width", 200 } }, mid + 2 * side, mid - 2 * side },
        { "mono hard left is 3 dB down", "util_volume", { { "canais", 0 }, { "pan", -100 } },
          mid * std::sqrt (0.5f), mid * std::sqrt (0.5f) },
        { "mono ignores width", "util_volume", { { "canais", 0 }, { "width", 0 } }, mid, mid },
        { "gain 0 dB", "util_gain", {}, inL, inR },
        { "gain +24 dB", "util_gain", { { "gain", 24 } }, inL * 15.848932f, inR * 15.848932f },
        { "gain at the knob's floor of -24 dB", "util_gain", { { "gain", -24 } }, inL * 0.0630957f, inR * 0.0630957f },
        { "gain -12 dB in mono", "util_gain", { { "gain", -12 }, { "canais", 0 } }, mid * 0.251189f, mid * 0.251189f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = makeBlock (c.type);
        for (const auto& [param, v] : c.settings)
            set (*block, param, v);
        // 2048 samples outlast the 960-sample ramp, so the last one, 2047, holds the settled gain.
        const auto out = tailtest::run (*block, 2048, [=] (int) { return std::pair<float, float> { inL, inR }; });
        // The tolerance grows with the expected level: 2e-6 around silence, about 1.8e-5 for the
        // 7.92 that +24 dB makes of 0.5.
        EXPECT_NEAR (out.getSample (0, 2047), c.left, 2e-6f * (1.0f + std::abs (c.left)));
        EXPECT_NEAR (out.getSample (1, 2047), c.right, 2e-6f * (1.0f + std::abs (c.right)));
    }
}

TEST (UtilityBlocks, GainsRampOver20Milliseconds)
{
    for (const auto* id : { "util_gain", "util_volume" })
    {
        SCOPED_TRACE (id);
        const bool isGain = juce::String (id) == "util_gain";
        const auto ones = [] (int) { return std::pair<float, float> { 1.0f, 1.0f }; };
        auto block = makeBlock (id);

        // A new block fades in from silence; a change ramps linearly over 960 samples, with no step.
        blocktest::expectLinearRamp (tailtest::run (*block, 1024, ones), 0.0f, 1.0f, 960);
        // The run before this one finished its ramp, so the change starts from exactly 1 and the
        // next run must begin there.
        isGain ? set (*block, "gain", -6.0f) : set (*block, "volume", 50.0f);
        // -6 dB is a gain of about 0.501, whereas volume 50 goes through the default logarithmic
        // curve and lands near 0.0316.
        const float target = isGain ? std::pow (10.0f, -6.0f / 20.0f) : rig::VolumeBlock::logTaper (0.5f);
        blocktest::expectLinearRamp (tailtest::run (*block, 1024, ones), 1.0f, target, 960);
    }
}

// A player adds a neutral block to a rig that plays: its own level rises from silence, but the rig lets it be heard
// only once that start is over, so the level moves by less than 1 dB at any sample.
TEST (UtilityBlocks, ANeutralBlockAddedWhileASinePlaysLeavesTheLevelWithinOneDecibel)
{
    constexpr double rate = 48000.0, hz = 220.0, amplitude = 0.5;
    constexpr int blockSize = 128;
    // One decibel below the 0.5 peak is about 0.446, which leaves a margin of about 0.054. It is
    // applied as a fixed distance to every sample, not scaled to the sine's momentary value.
    const double withinOneDecibel = amplitude * (1.0 - std::pow (10.0, -1.0 / 20.0));
    for (const char* type : { "util_gain", "util_volume" })
    {
        SCOPED_TRACE (type);
        testcat::RigHarness h (blockSize, rate);
        std::vector<float> in, out;
        // Ten blocks of 128 are 1280 samples before the edit. The 40 blocks after it are 5120
        // samples, long enough to cover the new block's 960-sample rise and what follows.
        h.playSine (10, blockSize, hz, amplitude, in, out);
        ASSERT_NE (h.rig.addBlock ({ 0, 0, 0 }, type), nullptr);
        h.playSine (40, blockSize, hz, amplitude, in, out);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR (out[i], in[i], withinOneDecibel) << "at sample " << i << ", " << i - 10 * blockSize << " after the edit";
    }
}
