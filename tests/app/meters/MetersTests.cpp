/*
 * Feeds tv::Meters with tiny buffers and made-up millisecond times, then checks the decibel
 * readings, peak holds, clip lights, ten-second output peak and smoothed load. The measure calls
 * collect peaks and updateMeters takes them, so a reading changes only after an update. One test
 * follows the input on into the tuner, and the last goes through the processor's timer to check
 * how often it updates the meters.
 */
#include "app/BrevoxProcessor.h"
#include "app/meters/Meters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using tv::Meters;

/** One sample on each channel. */
juce::AudioBuffer<float> samples (float left, float right)
{
    juce::AudioBuffer<float> buffer (2, 1);
    buffer.setSample (0, 0, left);
    buffer.setSample (1, 0, right);
    return buffer;
}

/** Meters on a tuner of their own. */
struct MetersOnATuner
{
    rig::Tuner tuner;
    Meters meters { tuner };

    /** One meter update at `now` ms after the audio road measured these four peaks. */
    void update (juce::uint32 now, float rawInput, float input, float left, float right)
    {
        // The measuring has to come first: updateMeters takes the peaks gathered since the
        // previous update, so a later measurement would show only in the next one.
        meters.measureRawInput (samples (rawInput, rawInput), 1);
        meters.measureInput (samples (input, input), 1);
        meters.measureOutput (samples (left, right), 1);
        meters.updateMeters (now);
    }
};

TEST (Meters, AFullScaleSampleLightsItsClipForASecondAndHoldsForThree)
{
    struct Case { const char* name; Meters::Meter meter; bool inputClip, outputClip; };
    const Case cases[] = {
        { "raw input", Meters::rawInputMeter, true, false },
        { "input after gain", Meters::inputMeter, true, false },
        { "output left", Meters::outputLeftMeter, false, true },
        { "output right", Meters::outputRightMeter, false, true },
    };
    // With the second start, 999 ms later the counter has wrapped to 498. The checks pass only if
    // ages are taken as unsigned differences, not by comparing the times themselves.
    for (const auto& c : cases)
        for (const juce::uint32 start : { 100000u, 0xffffffffu - 500u }) // the second runs over the millisecond counter's wrap
        {
            SCOPED_TRACE (c.name);
            SCOPED_TRACE (start);
            MetersOnATuner t;
            const auto& m = t.meters;
            float peaks[4] {};
            // The enum value serves as the index, so the array must keep the order of update's
            // arguments: raw input, input, left, right. The other three peaks stay 0 and must read
            // the floor of -100 dB.
            peaks[c.meter] = 1.0f;
            t.update (start, peaks[0], peaks[1], peaks[2], peaks[3]);
            for (int i = 0; i < Meters::numMeters; ++i)
            {
                const auto meter = static_cast<Meters::Meter> (i);
                EXPECT_EQ (m.level (meter), meter == c.meter ? 0.0f : -100.0f) << i;
                EXPECT_EQ (m.hold (meter), meter == c.meter ? 0.0f : -100.0f) << i;
            }
            EXPECT_EQ (m.isInputClipping(), c.inputClip);
            EXPECT_EQ (m.isOutputClipping(), c.outputClip);
            EXPECT_EQ (m.getOutputPeakMax10s(), c.outputClip ? 0.0f : -100.0f);

            // Both limits are checked on each side. The clip light is still lit at 999 ms and dark
            // at 1000, while the hold still stands at 3000 ms and is gone at 3001.
            t.update (start + 999, 0.0f, 0.0f, 0.0f, 0.0f);
            EXPECT_EQ (m.isInputClipping(), c.inputClip);
            EXPECT_EQ (m.isOutputClipping(), c.outputClip);
            t.update (start + 1000, 0.0f, 0.0f, 0.0f, 0.0f);
            EXPECT_FALSE (m.isInputClipping() || m.isOutputClipping());

            t.update (start + 3000, 0.0f, 0.0f, 0.0f, 0.0f);
            EXPECT_EQ (m.hold (c.meter), 0.0f);
            t.update (start + 3001, 0.0f, 0.0f, 0.0f, 0.0f);
            EXPECT_EQ (m.hold (c.meter), -100.0f);
        }
}

TEST (Meters, LevelsFallByAFixedStepAndSilenceReadsTheFloor)
{
    MetersOnATuner t;
    const auto& m = t.meters;
    EXPECT_EQ (m.getOutputPeakMax10s(), -100.0f);
    juce::AudioBuffer<float> cleared (2, 1);
    cleared.clear();
    t.meters.measureInput (cleared, 1); // a buffer marked cleared reads no signal
    t.update (1000, 0.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < Meters::numMeters; ++i)
        EXPECT_EQ (m.level (static_cast<Meters::Meter> (i)), -100.0f);
    EXPECT_EQ (m.getOutputPeakMax10s(), -100.0f);

    t.update (2000, 0.5f, 0.5f, 0.5f, 0.25f);
    const float loud = 20.0f * std::log10 (0.5f);
    EXPECT_FLOAT_EQ (m.level (Meters::outputLeftMeter), loud);
    // Twenty steps of 0.86 dB take the level from about -6.0 to -23.2 dB. They end 600 ms after
    // the loud reading, well inside the three-second hold, so the hold must not move.
    for (int step = 1; step <= 20; ++step)
    {
        t.update (2000 + 30 * (juce::uint32) step, 0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_NEAR (m.level (Meters::rawInputMeter), loud - 0.86f * (float) step, 1e-4f) << step;
        EXPECT_FLOAT_EQ (m.hold (Meters::rawInputMeter), loud);
    }
    // A fresh reading above the falling level shows at once.
    t.update (2700, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ (m.level (Meters::outputRightMeter), 0.0f);
    EXPECT_EQ (m.getOutputPeakMax10s(), 0.0f);

    // The ten-second peak forgets the loud reading once ten newer one-second slots have begun.
    for (juce::uint32 second = 1; second <= 10; ++second)
        t.update (2700 + 1000 * second, 0.0f, 0.0f, 0.1f, 0.0f);
    // The updates run from 3700 to 12700 ms, each with a left peak of 0.1, which is -20 dB. The 0
    // dB reading at 2700 has then left the window.
    EXPECT_FLOAT_EQ (m.getOutputPeakMax10s(), -20.0f);
}

// The tuner hears the mean of the two sides: a note on the left alone reaches it at half its level.
TEST (Meters, TheInputAfterItsGainFeedsTheTunerInMono)
{
    MetersOnATuner t;
    t.tuner.prepare (48000.0);
    const int frame = 4 * rig::Tuner::decimatedLength; // what the tuner analyses at 48 kHz
    juce::AudioBuffer<float> input (2, frame);
    input.clear();
    // Only the left channel gets the sine, so the mono mean has an amplitude of 0.2 and an RMS
    // level of 0.2 / sqrt 2, about 0.141.
    for (int i = 0; i < frame; ++i)
        input.setSample (0, i, 0.4f * (float) std::sin (2.0 * M_PI * 250.0 * i / 48000.0)); // whole cycles
    t.meters.measureInput (input, frame);
    EXPECT_NEAR (t.tuner.analyse (440.0f).level, 0.2f / std::sqrt (2.0f), 1e-4f);
}

TEST (Meters, LoadIsSmoothedOverBuffers)
{
    MetersOnATuner t;
    EXPECT_EQ (t.meters.getProcessLoad(), 0.0f);
    t.meters.measureLoad (1.0);
    // Each measurement counts for a tenth and the old value for nine tenths: 0 becomes 0.1 after a
    // load of 1, then 0.09 after a load of 0.
    EXPECT_FLOAT_EQ (t.meters.getProcessLoad(), 0.1f);
    t.meters.measureLoad (0.0);
    EXPECT_FLOAT_EQ (t.meters.getProcessLoad(), 0.09f);
}

TEST (Meters, TheProcessorTimerUpdatesThemEverySixthTick)
{
    BrevoxProcessor p;
    const auto fullScale = samples (1.0f, 0.0f);
    for (int tick = 1; tick <= 5; ++tick)
    {
        // The peak is measured before each of the first five ticks and must wait unseen. The sixth
        // tick below brings no new measurement and shows the one collected here.
        p.parts().meters.measureOutput (fullScale, 1);
        p.timerCallback();
        EXPECT_EQ (p.parts().meters.level (Meters::outputLeftMeter), -100.0f) << tick;
    }
    p.timerCallback();
    EXPECT_EQ (p.parts().meters.level (Meters::outputLeftMeter), 0.0f);
    p.parts().meters.updateMeters();
    // The fall is counted per update, not by elapsed time: this call follows the timer's update at
    // once and still drops the level a whole step.
    EXPECT_FLOAT_EQ (p.parts().meters.level (Meters::outputLeftMeter), -0.86f); // the peak was taken: the level falls
}
} // namespace
