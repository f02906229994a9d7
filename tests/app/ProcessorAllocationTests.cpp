#include "ProcessorHarness.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testing_support::ProcessorHarness;
using testing_support::assignControls;

TEST (ProcessorAudioThread, NoAllocationOverTenThousandBuffersOfChanges)
{
    ProcessorHarness h (128);
    EXPECT_EQ (h.loadTestFiles(), "");
    assignControls (h);
    auto* snapshot = h.processor->parameters.getRawParameterValue ("snapshot");
    auto* footswitch = h.processor->parameters.getRawParameterValue ("fs1");
    auto* pedal = h.processor->parameters.getRawParameterValue ("exp1");
    auto* inGain = h.processor->parameters.getRawParameterValue ("in_gain");

    std::size_t allocations = 0;
    for (int b = 0; b < 10000; ++b)
    {
        if (b % 50 == 0)
            *snapshot = (float) ((b / 50) % 6);
        if (b % 37 == 0)
            *footswitch = *footswitch > 0.5f ? 0.0f : 1.0f;
        *pedal = (float) (b % 100) / 99.0f;
        if (b % 400 == 0)
            *inGain = (b / 400) % 2 == 0 ? -6.0f : 3.0f;
        h.processor->testSoundRequest = b % 1000 == 0;
        if (b % 10 == 0)
            for (int m = 0; m < 40; ++m)
                h.midi.addEvent (juce::MidiMessage::controllerEvent (1, 20 + m % 8, m), m % h.block);
        // The message thread's timer drains the queue now and then; here it is emptied every 2000 buffers.
        if (b % 2000 == 0)
            h.processor->midiFifo.finishedRead (h.processor->midiFifo.getNumReady());

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < h.block; ++i)
                h.buffer.setSample (c, i, 0.2f * std::sin (0.05f * (float) (b * h.block + i)));

        testing_support::ScopedAllocationCounter counter;
        h.processor->processBlock (h.buffer, h.midi);
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (h.processor->samplesProcessed.load(), 0);
}
} // namespace
