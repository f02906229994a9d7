#include "tests/rig/model/BusyRig.h"
#include "tests/rig/model/RigHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST (RigConcurrency, RebuildingWhileTheAudioThreadRunsIsSafe)
{
    // The ThreadSanitizer build runs this test to show that the rig section and rebuilds share nothing unguarded.
    testcat::RigHarness h (128);
    testcat::buildBusyRig (h.rig);
    std::atomic<bool> stop { false };
    std::atomic<int> buffers { 0 };
    std::atomic<int> nonFinite { 0 };
    // The range of the latest buffer, published after it is finished.
    std::atomic<float> lowest { 0.0f }, highest { 0.0f };

    std::thread audio ([&] {
        rig::Rig::Controls controls;
        juce::AudioBuffer<float> buffer (2, 300);
        rig::ProcessInfo info;
        for (int step = 0; ! stop.load(); ++step)
        {
            controls.scene = (step / 7) % 6;
            controls.footswitches[0] = (step / 3) % 2 == 0;
            controls.pedals[0] = (float) (step % 50) / 50.0f;
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 300);
            h.rig.runSection (buffer, 300, controls, info);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 300; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        nonFinite.fetch_add (1);
            const auto range = buffer.findMinMax (0, 0, 300).getUnionWith (buffer.findMinMax (1, 0, 300));
            lowest.store (range.getStart());
            highest.store (range.getEnd());
            buffers.fetch_add (1);
        }
    });

    const char* types[] = { "test_gain", "test_plain", "test_lat32", "test_tail", "test_selfbypass" };
    for (int i = 0; i < 400; ++i)
    {
        const rig::Cell cell { i % 2, (i / 2) % 2, (i * 3) % 8 };
        switch (i % 5)
        {
            case 0: h.rig.addBlock (cell, types[i % 5]); break;
            case 1: h.rig.replaceBlock (cell, types[(i / 5) % 5]); break;
            case 2: h.rig.removeBlock (cell); break;
            case 3: h.rig.assignFootswitch (i % 12, 1 + i % 20); break;
            default: h.rig.assignExpression (i % 2, 1 + i % 20, "mix", 0.0f, 1.0f); break;
        }
        h.rig.pathMix (i % 2).splitType.set (i % 4);
        h.rig.pathMix (i % 2).levelA.set ((float) (i % 7) - 3.0f);
        for (auto* block : h.rig.allBlocks())
        {
            block->setLiveOn ((i + block->uid()) % 2 == 0);
            block->setSceneValue ((i % 6), 1, (float) (i % 100));
        }
        if (i % 50 == 0)
            h.rig.takeControlsAsBaseline();
    }
    // Keep rebuilding until the audio thread has had its share of the snapshots.
    while (buffers.load() < 200)
        h.rig.rebuild();

    // Down to one doubling block: once it has settled and faded in (42 ms, 7 buffers of 300 samples at 48 kHz)
    // after that snapshot, the rig plays 0.5 as 1.0.
    h.rig.clear ("end");
    h.rig.addBlock ({ 1, 0, 5 }, "test_gain");
    const int firstHeardWhole = buffers.load() + 1 + 7;
    while (buffers.load() <= firstHeardWhole)
        std::this_thread::yield();
    EXPECT_EQ (lowest.load(), 1.0f);
    EXPECT_EQ (highest.load(), 1.0f);
    stop = true;
    audio.join();
    EXPECT_EQ (nonFinite.load(), 0);
}

TEST (RigConcurrency, ABlockMovedBetweenItsLanesWhileTheAudioThreadRunsEndsWhereItWasPut)
{
    // A move into an empty lane B waits for the block to fade out of lane A, and then resets it and places it, on
    // the message thread while the audio thread plays: the ThreadSanitizer build shows nothing of it is unguarded.
    testcat::RigHarness h (128);
    h.rig.addBlock ({ 0, 0, 2 }, "test_gain");
    std::atomic<bool> stop { false };
    std::atomic<int> buffers { 0 };
    std::atomic<float> last { 0.0f };
    std::thread audio ([&] {
        rig::Rig::Controls controls;
        juce::AudioBuffer<float> buffer (2, 128);
        rig::ProcessInfo info;
        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 128);
            h.rig.runSection (buffer, 128, controls, info);
            last.store (buffer.getSample (0, 127));
            buffers.fetch_add (1);
        }
    });

    // Each move waits until the snapshot that plays holds the block in its new cell, and then for its wait and its
    // fade in as a block that enters (42 ms) and more.
    auto* block = h.rig.blockAt ({ 0, 0, 2 });
    for (int move = 0; move < 21; ++move)
    {
        const rig::Cell laneA { 0, 0, 2 }, laneB { 0, 1, 2 };
        const bool intoB = move % 2 == 0;
        h.rig.exchangeCells (intoB ? laneA : laneB, intoB ? laneB : laneA);
        const auto placed = [&] (const rig::RigRuntime& playing) {
            return (intoB ? playing.path (0).b : playing.path (0).a)[2] == block;
        };
        while (! h.rig.querySnapshot (placed))
        {
            h.rig.freePlayedOut(); // as the processor's timer does
            std::this_thread::yield();
        }
        const int heardWhole = buffers.load() + 40;
        while (buffers.load() < heardWhole)
            std::this_thread::yield();
    }
    // In lane B: the dry lane A and the doubled lane B add up.
    EXPECT_FLOAT_EQ (last.load(), 1.5f);
    stop = true;
    audio.join();
}
