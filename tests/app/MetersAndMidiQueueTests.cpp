#include "ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
/** One meter update at `now` ms after setting the four peaks the audio road would leave. */
void update (BrevoxProcessor& p, juce::uint32 now, float rawInput, float input, float left, float right)
{
    p.rawInputPeak = rawInput;
    p.inputPeak = input;
    p.outputPeakL = left;
    p.outputPeakR = right;
    p.updateMeters (now);
}

TEST (Meters, AFullScaleSampleLightsItsClipForASecondAndHoldsForThree)
{
    struct Case { const char* name; int meter; bool inputClip, outputClip; };
    const Case cases[] = {
        { "raw input", BrevoxProcessor::rawInputMeter, true, false },
        { "input after gain", BrevoxProcessor::inputMeter, true, false },
        { "output left", BrevoxProcessor::outputLeftMeter, false, true },
        { "output right", BrevoxProcessor::outputRightMeter, false, true },
    };
    const juce::uint32 start = 100000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BrevoxProcessor p;
        float peaks[4] {};
        peaks[c.meter] = 1.0f;
        update (p, start, peaks[0], peaks[1], peaks[2], peaks[3]);
        for (int m = 0; m < 4; ++m)
        {
            EXPECT_EQ (p.meterLevel[(size_t) m], m == c.meter ? 0.0f : -100.0f) << m;
            EXPECT_EQ (p.meterHold[(size_t) m], m == c.meter ? 0.0f : -100.0f) << m;
        }
        EXPECT_EQ (p.inputClip, c.inputClip);
        EXPECT_EQ (p.outputClip, c.outputClip);
        EXPECT_EQ (p.outputPeakMax10s, c.outputClip ? 0.0f : -100.0f);

        update (p, start + 999, 0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ (p.inputClip, c.inputClip);
        EXPECT_EQ (p.outputClip, c.outputClip);
        update (p, start + 1000, 0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_FALSE (p.inputClip || p.outputClip);

        update (p, start + 3000, 0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ (p.meterHold[(size_t) c.meter], 0.0f);
        update (p, start + 3001, 0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ (p.meterHold[(size_t) c.meter], -100.0f);
    }
}

TEST (Meters, LevelsFallByAFixedStepAndSilenceReadsTheFloor)
{
    BrevoxProcessor p;
    EXPECT_EQ (p.outputPeakMax10s, -100.0f);
    update (p, 1000, 0.0f, -0.5f, 0.0f, 0.0f); // no signal, and a negative peak is no signal either
    for (float level : p.meterLevel)
        EXPECT_EQ (level, -100.0f);
    EXPECT_EQ (p.outputPeakMax10s, -100.0f);

    update (p, 2000, 0.5f, 0.5f, 0.5f, 0.25f);
    const float loud = 20.0f * std::log10 (0.5f);
    EXPECT_FLOAT_EQ (p.meterLevel[BrevoxProcessor::outputLeftMeter], loud);
    for (int step = 1; step <= 20; ++step)
    {
        update (p, 2000 + 30 * (juce::uint32) step, 0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_NEAR (p.meterLevel[BrevoxProcessor::rawInputMeter], loud - 0.86f * (float) step, 1e-4f) << step;
        EXPECT_FLOAT_EQ (p.meterHold[BrevoxProcessor::rawInputMeter], loud);
    }
    // A fresh reading above the falling level shows at once.
    update (p, 2700, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ (p.meterLevel[BrevoxProcessor::outputRightMeter], 0.0f);
    EXPECT_EQ (p.outputPeakMax10s, 0.0f);

    // The ten-second peak forgets the loud reading once ten newer one-second slots have begun.
    for (juce::uint32 second = 1; second <= 10; ++second)
        update (p, 2700 + 1000 * second, 0.0f, 0.0f, 0.1f, 0.0f);
    EXPECT_FLOAT_EQ (p.outputPeakMax10s, -20.0f);
}

TEST (Meters, TheTimerUpdatesThemEverySixthTick)
{
    BrevoxProcessor p;
    for (int tick = 1; tick <= 5; ++tick)
    {
        p.outputPeakL = 1.0f;
        p.timerCallback();
        EXPECT_EQ (p.meterLevel[BrevoxProcessor::outputLeftMeter], -100.0f) << tick;
    }
    p.timerCallback();
    EXPECT_EQ (p.meterLevel[BrevoxProcessor::outputLeftMeter], 0.0f);
    EXPECT_EQ (p.outputPeakL.load(), 0.0f); // taken
}
} // namespace
