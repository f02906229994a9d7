/*
 * Pins down the input gate and the output stage, both of which work in place on a left and a right
 * buffer. The gate tests start from hand-made states, so they can begin in the middle of closing
 * or opening, and the state carries over from one call to the next. For the output, outputMatrix
 * turns settings into four gains and runOutputStage applies them, ramping from the matrix it
 * applied last and storing the new one for the following call.
 */
#include "rig/dsp/InputGate.h"
#include "rig/dsp/OutputStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

float fromDb (float db) { return std::pow (10.0f, db / 20.0f); }

// Runs the gate over a constant level on both channels and returns the gain the last sample saw.
float gateConstant (const rig::GateSettings& settings, rig::GateState& state, float level, int numSamples)
{
    std::vector<float> l ((size_t) numSamples, level), r ((size_t) numSamples, level);
    rig::runInputGate (settings, state, rate, l.data(), r.data(), numSamples);
    // With a constant input, output over input is the gain. Silence would give 0 / 0, so there the
    // gain comes from the state.
    return level != 0.0f ? l.back() / level : state.gain;
}

TEST (InputGate, HoldsItsStateBetweenTheClosingAndOpeningThresholds)
{
    const rig::GateSettings settings { true, -40.0f, 50.0f, -80.0f };
    // At -42 dB the level is under the -40 dB threshold but not low enough to close an open gate,
    // so the starting state decides the outcome.
    const float hovering = fromDb (-42.0f);

    rig::GateState open { hovering, 1.0f, true };
    EXPECT_NEAR (gateConstant (settings, open, hovering, 48000), 1.0f, 1e-6f);
    EXPECT_TRUE (open.open);

    rig::GateState closed { hovering, fromDb (-80.0f), false };
    EXPECT_NEAR (gateConstant (settings, closed, hovering, 48000), fromDb (-80.0f), 1e-6f);
    EXPECT_FALSE (closed.open);

    // The same state runs on: 1 dB over the threshold opens the gate, then a second at -45 dB
    // closes it. The closing threshold therefore lies between -45 and -42 dB.
    gateConstant (settings, closed, fromDb (-39.0f), 4800);
    EXPECT_TRUE (closed.open);
    gateConstant (settings, closed, fromDb (-45.0f), 48000);
    EXPECT_FALSE (closed.open);
}

TEST (InputGate, OpensInOneMillisecondAndClosesThroughTheRelease)
{
    const float range = fromDb (-80.0f);
    rig::GateState closing { 0.0f, 1.0f, false };
    gateConstant ({ true, -60.0f, 100.0f, -80.0f }, closing, 0.0f, 4800); // 100 ms of silence
    // 4800 samples are one release time, so 1/e of the way to the range is left: 0.0001 + 0.9999 *
    // 0.368, about 0.368.
    EXPECT_NEAR (closing.gain, range + (1.0f - range) * std::exp (-1.0f), 1e-3f);

    rig::GateState opening { 1.0f, range, true };
    std::vector<float> l (48, 0.5f), r (48, 0.5f); // 1 ms
    rig::runInputGate ({ true, -60.0f, 100.0f, -80.0f }, opening, rate, l.data(), r.data(), 48);
    // Opening has a time constant of 1 ms whatever the release: after 48 samples the gain is 1 -
    // 0.9999 * 0.368, about 0.632.
    EXPECT_NEAR (opening.gain, 1.0f - (1.0f - range) * std::exp (-1.0f), 1e-3f);
}

TEST (InputGate, EdgeSettings)
{
    struct Case { const char* name; rig::GateSettings settings; rig::GateState start; float level; int samples;
                  float expectedGain; bool expectedOpen; };
    // A release of 0.01 ms is 0.48 samples at 48 kHz. Ten samples leave exp (-20.8) of the way,
    // about 1e-9, so the gain has in effect reached the range of 0.01. The switched-off case must
    // jump to full gain: with the 1 ms opening, 16 samples would bring it only to about 0.29.
    const Case cases[] = {
        { "a release of 0 behaves as 0.01 ms", { true, -20.0f, 0.0f, -40.0f }, { 0.0f, 1.0f, false }, 0.0f, 10,
          fromDb (-40.0f) + (1.0f - fromDb (-40.0f)) * std::exp (-10.0f / 0.48f), false },
        { "a negative release behaves as 0.01 ms", { true, -20.0f, -5.0f, -40.0f }, { 0.0f, 1.0f, false }, 0.0f, 10,
          fromDb (-40.0f) + (1.0f - fromDb (-40.0f)) * std::exp (-10.0f / 0.48f), false },
        { "range -100 closes to silence", { true, -20.0f, 1.0f, -100.0f }, { 0.0f, 1.0f, false }, 0.0f, 4800, 0.0f, false },
        { "threshold -100 opens on any signal", { true, -100.0f, 1.0f, -80.0f }, { 0.0f, fromDb (-80.0f), false },
          1.0e-7f, 4800, 1.0f, true },
        { "threshold -100 never closes", { true, -100.0f, 1.0f, -80.0f }, { 0.0f, 1.0f, true }, 0.0f, 48000, 1.0f, true },
        { "off forces open at full gain", { false, -20.0f, 1.0f, -80.0f }, { 0.0f, 0.01f, false }, 0.0f, 16, 1.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto state = c.start;
        std::vector<float> l ((size_t) c.samples, c.level), r ((size_t) c.samples, c.level);
        rig::runInputGate (c.settings, state, rate, l.data(), r.data(), c.samples);
        EXPECT_NEAR (state.gain, c.expectedGain, 1e-5f);
        EXPECT_EQ (state.open, c.expectedOpen);
    }
}

TEST (InputGate, OffLeavesTheSignalUntouched)
{
    // The gate starts closed at a gain of 0.2, so exact equality below shows that none of this
    // leftover gain reaches the samples, not even the first.
    rig::GateState state { 0.3f, 0.2f, false };
    std::vector<float> l { 0.1f, -0.7f, 1e-9f }, r { 0.0f, 0.4f, -2.0f };
    const auto l0 = l, r0 = r;
    rig::runInputGate ({ false, 0.0f, 1.0f, -80.0f }, state, rate, l.data(), r.data(), 3);
    EXPECT_EQ (l, l0);
    EXPECT_EQ (r, r0);
}

TEST (OutputStage, MatrixFromTheSettings)
{
    const float h = fromDb (-6.0f);
    struct Case { const char* name; rig::OutputSettings s; rig::OutputMatrix expected; };
    // The matrix holds the left output's gains for left and right input, then the right output's.
    // Width scales the side signal: at 200, left is (L + R) / 2 + 2 (L - R) / 2 = 1.5 L - 0.5 R.
    // Settings left out of a case keep their defaults.
    const Case cases[] = {
        { "defaults are the identity", {}, { 1, 0, 0, 1 } },
        { "width 200", { 0, 1, 0.0f, 200.0f }, { 1.5f, -0.5f, -0.5f, 1.5f } },
        { "width 0 is mono before balance", { 0, 1, 0.0f, 0.0f }, { 0.5f, 0.5f, 0.5f, 0.5f } },
        { "width beyond 200 clamps", { 0, 1, 0.0f, 400.0f }, { 1.5f, -0.5f, -0.5f, 1.5f } },
        { "balance +1", { 0, 1, 1.0f }, { 0, 0, 0, 1 } },
        { "balance -1", { 0, 1, -1.0f }, { 1, 0, 0, 0 } },
        { "balance beyond 1 clamps", { 0, 1, 3.0f }, { 0, 0, 0, 1 } },
        { "routes swap", { 1, 0 }, { 0, 1, 1, 0 } },
        { "route 3 silences", { 3, 1 }, { 0, 0, 0, 1 } },
        { "route 2 averages", { 2, 1 }, { 0.5f, 0.5f, 0, 1 } },
        { "inverted left", { 0, 1, 0.0f, 100.0f, 0.0f, true }, { -1, 0, 0, 1 } },
        { "inverted right", { 0, 1, 0.0f, 100.0f, 0.0f, false, true }, { 1, 0, 0, -1 } },
        { "level -6 dB", { 0, 1, 0.0f, 100.0f, -6.0f }, { h, 0, 0, h } },
        { "level -100 dB is silence", { 0, 1, 0.0f, 100.0f, -100.0f }, { 0, 0, 0, 0 } },
        { "mono with straight routes", { 0, 1, 0.0f, 100.0f, 0.0f, false, false, true }, { 0.5f, 0.5f, 0.5f, 0.5f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto m = rig::outputMatrix (c.s);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR (m[k], c.expected[k], 1e-6f) << k;
    }
}

TEST (OutputStage, AChangeRampsLinearlyAcrossOneChunk)
{
    const int n = 8;
    rig::OutputMatrix last = rig::identityOutputMatrix;
    const auto quieter = rig::outputMatrix ({ 0, 1, 0.0f, 100.0f, -6.0f });
    const float g = quieter[0];

    std::vector<float> l ((size_t) n, 1.0f), r ((size_t) n, -1.0f);
    rig::runOutputStage (quieter, last, l.data(), r.data(), n);
    for (int i = 0; i < n; ++i)
    {
        // The first sample already takes a step and the last one lands on the target: with g about
        // 0.501, the gains run from 0.938 down to 0.501.
        const float expected = 1.0f + (g - 1.0f) * (float) (i + 1) / (float) n;
        EXPECT_NEAR (l[(size_t) i], expected, 1e-6f) << i;
        EXPECT_NEAR (r[(size_t) i], -expected, 1e-6f) << i;
    }
    EXPECT_EQ (last, quieter);

    // With `last` now equal to the target there is nothing left to ramp, so the gain is constant
    // from the first sample.
    std::vector<float> l2 ((size_t) n, 1.0f), r2 ((size_t) n, 0.5f);
    rig::runOutputStage (quieter, last, l2.data(), r2.data(), n);
    for (int i = 0; i < n; ++i)
    {
        EXPECT_FLOAT_EQ (l2[(size_t) i], g);
        EXPECT_FLOAT_EQ (r2[(size_t) i], 0.5f * g);
    }
}

TEST (OutputStage, SwappedRoutesExchangeTheChannels)
{
    // Starting from the swap itself avoids a ramp, so the samples can be compared exactly. Since
    // the stage works in place, both inputs of a sample must be read before either output is
    // written.
    rig::OutputMatrix last { 0, 1, 1, 0 };
    std::vector<float> l { 0.25f, 0.5f }, r { -1.0f, 0.75f };
    rig::runOutputStage (rig::outputMatrix ({ 1, 0 }), last, l.data(), r.data(), 2);
    EXPECT_EQ (l, (std::vector<float> { -1.0f, 0.75f }));
    EXPECT_EQ (r, (std::vector<float> { 0.25f, 0.5f }));
}
} // namespace
