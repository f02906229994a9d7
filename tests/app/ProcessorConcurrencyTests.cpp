#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using testing_support::ProcessorHarness;
using testing_support::assignControls;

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
    while (buffers.load() < 50)
        std::this_thread::yield();
    running = false;
    audio.join();
    EXPECT_GE (buffers.load(), 50);
}
} // namespace
