/*
 * Checks that processing audio and analysing a note allocate nothing once everything is set up.
 * Both tests prepare their object and its input first and open the allocation counter just around
 * the calls under test, so setup and the test's own writes stay out of the count. The processor
 * test mixes parameter changes, MIDI and the test sound over one long run; the tuner test repeats
 * the analysis at two sample rates.
 */
#include "ProcessorHarness.h"

#include "tests/app/BrevoxProcessorProbe.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using testing_support::ProcessorHarness;
using testing_support::assignControls;

TEST (ProcessorAudioThread, NoAllocationOverTenThousandBuffersOfChanges)
{
    ProcessorHarness h (128);
    EXPECT_EQ (h.loadTestFiles(), "");
    assignControls (h);
    auto* snapshot = h.processor->parts().parameters.getRawParameterValue ("snapshot");
    auto* footswitch = h.processor->parts().parameters.getRawParameterValue ("fs1");
    auto* pedal = h.processor->parts().parameters.getRawParameterValue ("exp1");
    auto* inGain = h.processor->parts().parameters.getRawParameterValue ("in_gain");

    std::size_t allocations = 0;
    int testSoundBuffers = 0;
    for (int b = 0; b < 10000; ++b)
    {
        // The periods differ, so the changes meet in many combinations: the scene steps every 50
        // buffers (b = 250 gives 5, b = 300 is back at 0) and the footswitch flips every 37, so
        // these two coincide once in 1850 buffers.
        if (b % 50 == 0)
            *snapshot = (float) ((b / 50) % 6);
        if (b % 37 == 0)
            *footswitch = *footswitch > 0.5f ? 0.0f : 1.0f;
        *pedal = (float) (b % 100) / 99.0f;
        if (b % 400 == 0)
            *inGain = (b / 400) % 2 == 0 ? -6.0f : 3.0f;
        if (b % 1000 == 0)
            h.processor->parts().road.requestTestSound();
        if (b % 10 == 0)
            for (int m = 0; m < 40; ++m)
                h.midi.addEvent (juce::MidiMessage::controllerEvent (1, 20 + m % 8, m), m % h.block);
        // The message thread's timer drains the queue now and then; here it is emptied every 2000 buffers.
        if (b % 2000 == 0)
            h.processor->parts().midiControl.takeQueuedMidi ([] (const juce::MidiMessage&, double) {});

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < h.block; ++i)
                h.buffer.setSample (c, i, 0.2f * std::sin (0.05f * (float) (b * h.block + i)));

        // A new counter for each buffer starts after the MIDI events and samples are written;
        // addEvent may grow the MIDI buffer, and that must not be charged to processBlock.
        testing_support::ScopedAllocationCounter counter;
        h.processor->processBlock (h.buffer, h.midi);
        allocations += counter.count();
        testSoundBuffers += h.processor->parts().road.isTestSoundPlaying() ? 1 : 0;
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (testSoundBuffers, 5000); // 5.5 s of every 1000 buffers of 128 samples: the test sound played
    // A clock past zero shows that audio was played, since a processBlock that did nothing would
    // also allocate nothing.
    EXPECT_GT (BrevoxProcessorProbe { *h.processor }.clock().samples(), 0);
}
// The tuner screen's analysis sizes its buffers on its first call and reuses them after.
TEST (TunerAnalysis, AllocatesNothingOnceSized)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        rig::Tuner tuner;
        tuner.prepare (rate);
        std::vector<float> note ((size_t) rig::Tuner::ringSize);
        for (int i = 0; i < rig::Tuner::ringSize; ++i)
            note[(size_t) i] = 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 98.0 * i / rate);
        tuner.write (note.data(), note.data(), rig::Tuner::ringSize);
        // The attack holds the first two calls; the third analyses.
        for (int call = 0; call < 3; ++call)
            tuner.analyse (440.0f);

        testing_support::ScopedAllocationCounter counter;
        for (int call = 0; call < 5; ++call)
            EXPECT_TRUE (tuner.analyse (440.0f).valid);
        EXPECT_EQ (counter.count(), 0u) << rate;
    }
}
} // namespace
