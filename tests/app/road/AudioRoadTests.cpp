/*
 * Sends known buffers through a processor with an empty rig, so that what comes out shows the work
 * of the audio road alone: mute fades, the let-ring cut, input choice, gain ramps, mono output and
 * the silencing of invalid samples. `AudioRoadProbe` sets the road's flags directly and reads its
 * fade between buffers. Times are counted in samples at 48 kHz, so the buffer size and the number
 * of runs decide which moment of a fade or timer a check meets.
 */
#include "tests/app/ProcessorHarness.h"
#include "tests/app/road/AudioRoadProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using testing_support::ProcessorHarness;

float squared (float x) { return x * x; }

TEST (AudioRoad, MuteFadesDownIn10MsAndUpIn300MsSquared)
{
    // One buffer of 480 samples is exactly the 10 ms of the fade down, so the whole fade can be
    // read from a single run.
    ProcessorHarness h (480);
    h.emptyRig();
    tv::AudioRoadProbe link { h.processor->parts().road };
    h.run (0.5f);
    EXPECT_FLOAT_EQ (h.buffer.getSample (0, 100), 0.5f);

    link.outputCut() = true;
    auto& down = h.run (0.5f); // 480 samples = 10 ms at 48 kHz
    // The fade falls in a straight line and is squared to give the gain: at sample 239 it is 1 -
    // 240 / 480 = 0.5, so the gain is 0.25 and the output 0.125.
    for (int i : { 0, 239, 479 })
        EXPECT_NEAR (down.getSample (1, i), 0.5f * squared (1.0f - (float) (i + 1) / 480.0f), 1e-5f) << i;
    EXPECT_EQ (h.run (0.5f).getMagnitude (0, 480), 0.0f);
    EXPECT_EQ (tv::AudioRoadProbe { h.processor->parts().road }.muteFade(), 0.0f);

    link.outputCut() = false;
    auto& up = h.run (0.5f);
    // Coming back takes 300 ms, or 14400 samples, so this first buffer covers only a thirtieth of
    // the way.
    for (int i : { 0, 239, 479 })
        EXPECT_NEAR (up.getSample (0, i), 0.5f * squared ((float) (i + 1) / 14400.0f), 1e-6f) << i;
    // With the buffer above these make 31, or 14880 samples: just past the 14400 the fade needs.
    for (int b = 1; b < 31; ++b)
        h.run (0.5f);
    EXPECT_EQ (tv::AudioRoadProbe { h.processor->parts().road }.muteFade(), 1.0f);
    EXPECT_FLOAT_EQ (h.run (0.5f).getSample (0, 0), 0.5f);

    // The tuner's mute counts only while the tuner is open.
    h.processor->parts().tuner.setOpen (true);
    // The tuner mutes the output when it opens, so 10 ms later the fade is practically down.
    h.run (0.5f);
    EXPECT_LT (tv::AudioRoadProbe { h.processor->parts().road }.muteFade(), 1e-3f);
    h.processor->parts().tuner.setMutesOutput (false);
    h.run (0.5f);
    EXPECT_GT (tv::AudioRoadProbe { h.processor->parts().road }.muteFade(), 0.0f);
}

TEST (AudioRoad, LetRingWatchdog)
{
    struct Case { const char* name; float level; int buffersBeforeCut; };
    // 128-sample buffers: over 0.5 s of quiet is 188 buffers (24064 samples); over 20 s is 7501 buffers.
    const Case cases[] = { { "a quiet tail", 0.0001f, 188 }, { "continuous signal", 0.5f, 7501 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness h;
        h.emptyRig();
        tv::AudioRoadProbe link { h.processor->parts().road };
        link.letRingArmed() = true;
        link.letRingRestart() = true;
        // Runs one buffer fewer than the cut needs, so the next run has to be the one that cuts.
        for (int b = 1; b < c.buffersBeforeCut; ++b)
            h.run (c.level);
        EXPECT_FALSE (link.outputCut().load());
        h.run (c.level);
        EXPECT_TRUE (link.outputCut().load());
        EXPECT_FALSE (link.letRingArmed().load());
    }
}

TEST (AudioRoad, TheStandaloneRigHearsTheChosenInputAlone)
{
    // The device hands two inputs (a second one opened beside the guitar's): what reaches the output is the
    // same with and without a tone on the second.
    const auto output = [] (bool toneOnSecond) {
        // Each call has a processor of its own, so both recordings start from the same state and
        // can differ only through the second input.
        ProcessorHarness h;
        h.emptyRig();
        h.processor->parts().road.hearOneInput();
        h.processor->parts().road.confirmSetup();
        juce::AudioBuffer<float> all (2, 8 * h.block);
        all.clear();
        for (int b = 0; b < 8; ++b)
        {
            for (int i = 0; i < h.block; ++i)
            {
                // Counted across the buffers, so the tones go on without a jump at each buffer's
                // start.
                const int n = b * h.block + i;
                h.buffer.setSample (0, i, 0.25f * std::sin (0.05f * (float) n));
                h.buffer.setSample (1, i, toneOnSecond ? 0.5f * std::sin (0.3f * (float) n) : 0.0f);
            }
            h.processor->processBlock (h.buffer, h.midi);
            for (int c = 0; c < 2; ++c)
                all.copyFrom (c, b * h.block, h.buffer, c, 0, h.block);
        }
        return all;
    };
    const auto quiet = output (false), loud = output (true);
    // Two silent recordings would be equal as well; this makes sure the guitar's input gets
    // through.
    ASSERT_GT (quiet.getMagnitude (0, 0, quiet.getNumSamples()), 0.1f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < quiet.getNumSamples(); ++i)
            ASSERT_EQ (loud.getSample (c, i), quiet.getSample (c, i)) << "channel " << c << ", sample " << i;
}

TEST (AudioRoad, MonoInputIsCopiedAndGainsRamp)
{
    ProcessorHarness h;
    h.emptyRig();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (h.processor->setBusesLayout (layout));
    // Prepared again because the layout has changed since the harness set the processor up.
    h.processor->prepareToPlay (ProcessorHarness::rate, h.block);

    h.buffer.clear();
    h.buffer.setSample (0, 3, 0.25f);
    h.buffer.setSample (1, 3, 0.9f); // not an input on a mono bus: overwritten by the copy
    h.processor->processBlock (h.buffer, h.midi);
    EXPECT_FLOAT_EQ (h.buffer.getSample (1, 3), 0.25f);
    h.processor->parts().meters.updateMeters();
    EXPECT_FLOAT_EQ (h.processor->parts().meters.level (tv::Meters::rawInputMeter), juce::Decibels::gainToDecibels (0.25f));

    // A new output gain ramps over 30 ms rather than jumping.
    *h.processor->parts().parameters.getRawParameterValue ("out_gain") = -6.0f;
    auto& ramped = h.run (1.0f);
    EXPECT_LT (ramped.getSample (0, 0), 1.0f);
    EXPECT_GT (ramped.getSample (0, 0), 0.98f);
    // With the first ramped buffer these are 13 × 128 = 1664 samples, past the 1440 of a 30 ms
    // ramp, so the next sample read has the settled gain of about 0.5.
    for (int b = 0; b < 12; ++b)
        h.run (1.0f);
    EXPECT_NEAR (h.run (1.0f).getSample (0, 0), std::pow (10.0f, -6.0f / 20.0f), 1e-4f);
    h.processor->parts().meters.updateMeters();
    // The meter shows the loudest sample since its last update. That is the start of the ramp,
    // close to 1.0 or 0 dB, and not the settled -6 dB.
    EXPECT_NEAR (h.processor->parts().meters.level (tv::Meters::outputLeftMeter), 0.0f, 1e-2f);
}

TEST (AudioRoad, MonoOutputAndExtraChannels)
{
    ProcessorHarness h;
    h.emptyRig();
    h.processor->parts().road.setMonoOutput (true);
    juce::AudioBuffer<float> wide (3, h.block);
    wide.clear();
    wide.setSample (0, 0, 0.5f);
    wide.setSample (1, 0, -0.1f);
    wide.setSample (2, 0, 1.0f);
    h.processor->processBlock (wide, h.midi);
    // Mono is the mean of the first two channels, (0.5 - 0.1) / 2 = 0.2, sent to both. A third
    // channel is cleared, whatever came in on it.
    EXPECT_FLOAT_EQ (wide.getSample (0, 0), 0.2f);
    EXPECT_FLOAT_EQ (wide.getSample (1, 0), 0.2f);
    EXPECT_EQ (wide.getSample (2, 0), 0.0f);
}
// Whatever puts them there (a driver, a plug-in, a block), infinities and NaNs are never sent, and the output
// meters read the silence that is sent instead of full scale.
TEST (AudioRoad, ABufferThatIsNotAllNumbersIsSentAsSilence)
{
    ProcessorHarness h;
    h.emptyRig();
    for (const float level : { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (level);
        // Clears the meters' reading of earlier buffers, so that the level checked below belongs
        // to this buffer.
        h.processor->parts().meters.updateMeters();
        EXPECT_EQ (h.run (level).getMagnitude (0, h.block), 0.0f);
        EXPECT_EQ (h.buffer.getMagnitude (1, 0, h.block), 0.0f);
        h.processor->parts().meters.updateMeters();
        EXPECT_EQ (h.processor->parts().meters.level (tv::Meters::outputLeftMeter), -100.0f);
    }
    EXPECT_FLOAT_EQ (h.run (0.5f).getSample (1, 7), 0.5f) << "numbers pass again at once";
}
} // namespace
