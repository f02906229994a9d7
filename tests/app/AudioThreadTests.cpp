/*
 * Drives processBlock through constant parameter, MIDI and rig changes, once on the test's own
 * thread to count allocations and once on a second thread while the rig is edited. Both tests call
 * assignControls first, so the footswitch and pedal values they move act on real blocks. In the
 * second, the threads share the processor, a stop flag and a buffer count that shows the audio
 * side really ran.
 */
#include "ProcessorHarness.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using testing_support::ProcessorHarness;

// Footswitch 1 switches the delay and drives its repeats; pedal 1 sweeps the hall's mix.
void assignControls (ProcessorHarness& h)
{
    auto& r = h.processor->rig;
    const int delay = h.blockOfType ("dly_digital")->uid;
    const int hall = h.blockOfType ("rev_hall")->uid;
    // Index 0 here is the parameter "fs1", and pedal index 0 is "exp1".
    r.assignFootswitch (0, delay);
    r.footswitchFunctions[0].push_back ({ delay, "repeats", 10.0f, 60.0f });
    r.assignExpression (0, hall, "mix", 0.0f, 1.0f);
    r.rebuild();
}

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
        // 37 shares no factor with 50, so the toggle drifts against the snapshot changes and meets
        // them only every 1850 buffers.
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

        // processBlock overwrites its buffer, so the tone is written anew; counting samples from b
        // * block keeps its phase continuous.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < h.block; ++i)
                h.buffer.setSample (c, i, 0.2f * std::sin (0.05f * (float) (b * h.block + i)));

        // Constructed after the test's own work, since addEvent above may allocate and must not be
        // counted.
        testing_support::ScopedAllocationCounter counter;
        h.processor->processBlock (h.buffer, h.midi);
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0u);
    // Zero allocations would prove nothing if no audio had been processed.
    EXPECT_GT (h.processor->samplesProcessed.load(), 0);
}

// The message thread edits and rebuilds the rig while the audio thread runs; ThreadSanitizer watches.
TEST (ProcessorAudioThread, MessageThreadRebuildsWhileAudioRuns)
{
    ProcessorHarness h (128);
    assignControls (h);
    std::atomic<bool> running { true };
    std::atomic<int> buffers { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        auto* snapshot = h.processor->parameters.getRawParameterValue ("snapshot");
        auto* footswitch = h.processor->parameters.getRawParameterValue ("fs1");
        auto* pedal = h.processor->parameters.getRawParameterValue ("exp1");
        for (int b = 0; running.load(); ++b)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.1f, 128);
            if (b % 7 == 0)
                *snapshot = (float) (b % 6);
            if (b % 5 == 0)
                *footswitch = (b / 5) % 2 == 0 ? 0.0f : 1.0f;
            *pedal = (float) (b % 10) / 10.0f;
            h.processor->processBlock (buffer, midi);
            buffers.fetch_add (1);
        }
    });

    auto& r = h.processor->rig;
    const char* types[] = { "comp_fet", "dly_tape", "eq_10", "rev_room" };
    for (int i = 0; i < 200; ++i)
    {
        // Row, column and type all follow i, so only four cells are used, each with one type. The
        // removal names the next pass's cell: i = 3 clears { 0, 0, 2 }, where i = 4 adds
        // "comp_fet" again.
        r.addBlock ({ 0, i % 2, 2 + i % 4 }, types[i % 4]);
        if (i % 3 == 0)
            r.removeBlock ({ 0, (i + 1) % 2, 2 + (i + 1) % 4 });
        if (i % 5 == 0)
            r.assignFootswitch (1 + i % 3, r.allBlocks().back()->uid);
        r.gateThreshold = (float) (-70 + i % 30);
        r.outWidth = (float) (i % 200);
        if (i % 20 == 0)
            h.processor->applyRigJson (h.processor->presetJson());
        if (i % 50 == 0)
            h.processor->buildStarterRig();
    }
    // The edits can finish before the audio thread has run 50 buffers, which the last check needs.
    while (buffers.load() < 50)
        std::this_thread::yield();
    // Cleared before the join, which would otherwise wait for ever; the thread uses this
    // function's locals by reference, so it must end first.
    running = false;
    audio.join();
    EXPECT_GE (buffers.load(), 50);
}
} // namespace
