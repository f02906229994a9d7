#include "rig/model/Rig.h"
#include "tests/rig/model/BypassFade.h"
#include "tests/rig/model/PlayingSnapshot.h"
#include "tests/rig/model/RigHarness.h"
#include "tests/rig/model/TestCatalogue.h"
#include "tests/support/LargestStep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using testcat::RigHarness;


//======================================================================================================
// Building the snapshot

TEST (RigRebuild, EmptyRigAndRepeatedRebuilds)
{
    rig::Rig rig;
    int calls = 0;
    rig.onLatencyChanged = [&] { ++calls; };
    rig.rebuild();
    const auto& empty = testcat::playingSnapshot (rig);
    EXPECT_TRUE (empty.blocks().empty());
    EXPECT_EQ (rig.latencySamples(), 0);
    for (int p = 0; p < rig::RigShape::numPaths; ++p)
    {
        EXPECT_EQ (empty.path (p).start, -1);
        EXPECT_EQ (empty.path (p).end, -1);
    }
    EXPECT_TRUE (empty.functionsPending());
    EXPECT_EQ (empty.maxBlockSize(), rig.getBlockSize());

    rig.addBlock ({ 1, 0, 2 }, "test_lat64");
    const int latency = rig.latencySamples();
    rig.rebuild();
    EXPECT_EQ (rig.latencySamples(), latency);
    EXPECT_EQ (latency, 64);
    EXPECT_EQ (calls, 3);
}

TEST (RigRebuild, PathLatencyAlignsTheLanesOfTheRegion)
{
    struct Case
    {
        const char* name;
        int laneBSlot;
        int start, end, delayA, delayB, latency;
    };
    const Case cases[] = {
        { "lane B beside the 64-sample block", 1, 1, 2, 0, 32, 64 },
        { "lane B after it", 4, 4, 5, 32, 0, 96 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::Rig rig;
        rig.addBlock ({ 0, 0, 0 }, "test_plain");
        rig.addBlock ({ 0, 0, 1 }, "test_lat64");
        rig.addBlock ({ 0, 0, 2 }, "test_plain");
        rig.addBlock ({ 0, 1, c.laneBSlot }, "test_lat32");
        const auto& rt = testcat::playingSnapshot (rig);
        const auto& path = rt.path (0);
        EXPECT_EQ (path.start, c.start);
        EXPECT_EQ (path.end, c.end);
        EXPECT_EQ (path.delayA.delaySamples(), c.delayA);
        EXPECT_EQ (path.delayB.delaySamples(), c.delayB);
        EXPECT_EQ (path.latency, c.latency);
        EXPECT_EQ (rig.latencySamples(), c.latency);
        // Run order: per slot, lane A then lane B.
        EXPECT_EQ (rt.blocks().size(), 4u);
        // The grid and the snapshot hold each block.
        for (const rig::Cell cell : { rig::Cell { 0, 0, 0 }, rig::Cell { 0, 0, 1 }, rig::Cell { 0, 0, 2 }, rig::Cell { 0, 1, c.laneBSlot } })
            EXPECT_EQ (rig.referenceAt (cell).use_count(), 2);
    }
}

TEST (RigRebuild, LaneDelayRingIsThePowerOfTwoAboveBlockAndDelay)
{
    struct Case
    {
        int blockSize, delay, ring;
    };
    // A ring of one slot is no delay line at all.
    const Case cases[] = { { 512, 100, 1024 }, { 512, 512, 2048 }, { 64, 1, 128 }, { 128, 0, 1 }, { 128, -5, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.blockSize << " + " << c.delay);
        rig::RigRuntime::LaneDelay lane;
        lane.setup (c.delay, c.blockSize);
        EXPECT_EQ (lane.ringSize(), c.ring);
        EXPECT_EQ (lane.delaySamples(), std::max (c.delay, 0));
    }
    rig::RigRuntime::LaneDelay lane;
    lane.setup (100, 512);
    lane.setup (0, 512);
    EXPECT_EQ (lane.ringSize(), 1);
}

TEST (RigRebuild, ResolvesFootswitchAndPedalAssignmentsToExistingParameters)
{
    rig::Rig rig;
    auto* gain = rig.addBlock ({ 0, 0, 0 }, "test_gain");
    auto* bare = rig.addBlock ({ 0, 0, 1 }, "test_noparams");
    rig.setFootswitchFunctions (0, { gain->uid(), 42, bare->uid() },
                                { { gain->uid(), "mix", 10, 90 }, { gain->uid(), "nope", 0, 1 }, { gain->uid(), "", 0, 1 }, { 42, "mix", 0, 1 } });
    const std::vector<rig::ExpressionAssign> assigns { { gain->uid(), "freq", 0, 1 }, { gain->uid(), "", 0, 1 },
                                                       { bare->uid(), "mix", 0, 1 }, { 42, "mix", 0, 1 } };
    for (const auto& assign : assigns)
        rig.assignExpression (1, assign.uid, assign.param, assign.min, assign.max);
    rig.rebuild();

    const auto& rt = testcat::playingSnapshot (rig);
    EXPECT_EQ (rt.footswitch (0).blocks(), (std::vector<rig::Block*> { gain, bare }));
    ASSERT_EQ (rt.footswitch (0).functions().size(), 2u);
    EXPECT_EQ (rt.footswitch (0).functions()[0].param, 1);
    EXPECT_EQ (rt.footswitch (0).functions()[0].on, 90.0f);
    EXPECT_EQ (rt.footswitch (0).functions()[1].param, -1);
    ASSERT_EQ (rt.pedal (1).size(), 1u);
    EXPECT_EQ (rt.pedal (1)[0].param, 2);
    EXPECT_EQ (rig.footswitch (0).uids.size(), 3u);
}

//======================================================================================================
// Paths

TEST (RigPaths, ImpulseThroughLanesOfDifferentLatencyComesOutAligned)
{
    for (const bool invert : { false, true })
    {
        SCOPED_TRACE (invert ? "phase B inverted" : "phase B normal");
        RigHarness h (256);
        h.rig.addBlock ({ 0, 0, 0 }, "test_lat64");
        h.rig.addBlock ({ 0, 1, 0 }, "test_lat32");
        h.rig.pathMix (0).phaseB.set (invert);
        h.run (256, 0.0f, 0.0f);
        h.buffer.clear();
        h.buffer.setSample (0, 0, 1.0f);
        h.buffer.setSample (1, 0, 1.0f);
        h.rig.runSection (h.buffer, 256, h.controls, h.info);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (h.out (ch, i), (i == 64 && ! invert) ? 2.0f : 0.0f) << "channel " << ch << " sample " << i;
    }
}

TEST (RigPaths, LinkwitzRileyBandsSumFlat)
{
    // Each frequency fits a whole number of periods into the 24000-sample window, so mean squares are exact.
    const double rate = 48000.0;
    const int blockSize = 480, blocks = 50;
    for (const double hz : { 20.0, 60.0, 200.0, 480.0, 500.0, 1000.0, 3000.0, 10000.0, 20000.0 })
    {
        SCOPED_TRACE (hz);
        RigHarness h (blockSize, rate);
        h.rig.addBlock ({ 0, 0, 0 }, "test_plain");
        h.rig.addBlock ({ 0, 1, 0 }, "test_plain");
        h.rig.pathMix (0).splitType.set (3);
        h.rig.pathMix (0).crossover.set (500.0f);

        double inputPower = 0.0, outputPower = 0.0;
        long n = 0;
        for (int b = 0; b < 2 * blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i, ++n)
            {
                const auto v = (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) n / rate);
                h.buffer.setSample (0, i, v);
                h.buffer.setSample (1, i, v);
                if (b >= blocks) // past the filters' settling
                    inputPower += (double) v * v;
            }
            h.rig.runSection (h.buffer, blockSize, h.controls, h.info);
            if (b >= blocks)
                for (int i = 0; i < blockSize; ++i)
                    outputPower += (double) h.out (1, i) * h.out (1, i);
        }
        EXPECT_NEAR (10.0 * std::log10 (outputPower / inputPower), 0.0, 0.1);
    }
}

TEST (RigPaths, CrossoverFrequencyIsClampedAtUse)
{
    struct Case
    {
        const char* name;
        double rate;
        float asked, actsAs, differsFrom;
    };
    const Case cases[] = {
        { "20 Hz acts as 40", 48000.0, 20.0f, 40.0f, 45.0f },
        { "20 kHz acts as 12 kHz", 48000.0, 20000.0f, 12000.0f, 11000.0f },
        { "at 22050 Hz, 0.49 of the rate", 22050.0, 20000.0f, 10804.5f, 10000.0f },
        { "not a number acts as 500", 48000.0, std::nanf (""), 500.0f, 600.0f },
    };
    auto render = [] (double rate, float hz) {
        RigHarness h (256, rate);
        h.rig.addBlock ({ 0, 1, 0 }, "test_plain");
        h.rig.pathMix (0).splitType.set (3);
        h.rig.pathMix (0).crossover.set (hz);
        h.rig.pathMix (0).muteB.set (true); // the low band alone shows the corner
        juce::Random random (7);
        for (int i = 0; i < 256; ++i)
            for (int ch = 0; ch < 2; ++ch)
                h.buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        h.rig.runSection (h.buffer, 256, h.controls, h.info);
        return std::vector<float> (h.buffer.getReadPointer (0), h.buffer.getReadPointer (0) + 256);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto asked = render (c.rate, c.asked);
        EXPECT_EQ (asked, render (c.rate, c.actsAs));
        EXPECT_NE (asked, render (c.rate, c.differsFrom));
    }
}

TEST (RigPaths, SplitAndMergeGainsOnceSettled)
{
    struct Case
    {
        const char* name;
        std::function<void (rig::PathMix&)> set;
        float left, right;
    };
    const Case cases[] = {
        { "copy, both lanes at 0 dB", [] (auto&) {}, 2.0f, 2.0f },
        { "-100 dB is exact silence", [] (auto& m) { m.muteA.set (true); m.levelB.set (-100.0f); }, 0.0f, 0.0f },
        { "-99.9 dB is not", [] (auto& m) { m.muteA.set (true); m.levelB.set (-99.9f); }, std::pow (10.0f, -99.9f * 0.05f), std::pow (10.0f, -99.9f * 0.05f) },
        { "pan +1 sends lane A right", [] (auto& m) { m.muteB.set (true); m.panA.set (1.0f); }, 0.0f, 1.0f },
        { "pan 3 is pan 1", [] (auto& m) { m.muteB.set (true); m.panA.set (3.0f); }, 0.0f, 1.0f },
        { "pan -7 is pan -1", [] (auto& m) { m.muteA.set (true); m.panB.set (-7.0f); }, 1.0f, 0.0f },
        { "pan not a number is centre", [] (auto& m) { m.muteB.set (true); m.panA.set (std::nanf ("")); }, 1.0f, 1.0f },
        { "level not a number is 0 dB", [] (auto& m) { m.muteB.set (true); m.levelA.set (std::nanf ("")); }, 1.0f, 1.0f },
        { "infinite level is 0 dB", [] (auto& m) { m.muteA.set (true); m.levelB.set (INFINITY); }, 1.0f, 1.0f },
        { "+6 dB", [] (auto& m) { m.muteB.set (true); m.levelA.set (6.0f); }, std::pow (10.0f, 0.3f), std::pow (10.0f, 0.3f) },
        { "phase-inverted equal lanes cancel", [] (auto& m) { m.phaseB.set (true); }, 0.0f, 0.0f },
        { "balance 0.5", [] (auto& m) { m.splitType.set (1); m.balance.set (0.5f); }, 1.5f, 1.5f },
        { "balance 2 silences lane A", [] (auto& m) { m.splitType.set (1); m.balance.set (2.0f); m.muteB.set (true); }, 0.0f, 0.0f },
        { "route to B", [] (auto& m) { m.splitType.set (2); m.toB.set (true); }, 1.0f, 1.0f },
        { "route to A, B muted", [] (auto& m) { m.splitType.set (2); m.muteB.set (true); }, 1.0f, 1.0f },
        { "route to B, B muted", [] (auto& m) { m.splitType.set (2); m.toB.set (true); m.muteB.set (true); }, 0.0f, 0.0f },
        { "unknown split type copies", [] (auto& m) { m.splitType.set (9); }, 2.0f, 2.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RigHarness h (64);
        h.rig.addBlock ({ 0, 1, 2 }, "test_plain");
        c.set (h.rig.pathMix (0));
        h.run (64);
        h.run (64);
        for (int i = 0; i < 64; ++i)
        {
            ASSERT_FLOAT_EQ (h.out (0, i), c.left) << i;
            ASSERT_FLOAT_EQ (h.out (1, i), c.right) << i;
        }
    }
}

TEST (RigPaths, GainChangesRampAcrossOneBuffer)
{
    RigHarness h (64);
    h.rig.addBlock ({ 0, 1, 0 }, "test_plain");
    h.run (64);
    h.rig.pathMix (0).muteB.set (true);
    h.run (64);
    for (int i = 0; i < 64; i += 9)
        EXPECT_NEAR (h.out (0, i), 2.0f - (float) i / 64.0f, 1.0e-5f) << i;
    h.run (64);
    EXPECT_EQ (h.out (0, 0), 1.0f);

    // A snapshot rebuilt while the rig plays goes on from the gains the one it replaces reached: lane B stays muted
    // and balance 1 fades lane A out over the first buffer.
    h.rig.pathMix (0).splitType.set (1);
    h.rig.pathMix (0).balance.set (1.0f);
    h.rig.rebuild();
    h.run (64);
    EXPECT_FLOAT_EQ (h.out (0, 0), 1.0f);
    EXPECT_NEAR (h.out (0, 32), 0.5f, 1.0e-5f);
}

TEST (RigPaths, EmptyLaneOneRunsLaneZeroInSlotOrder)
{
    RigHarness h (32);
    auto* first = h.rig.addBlock ({ 1, 0, 6 }, "test_gain");
    auto* second = h.rig.addBlock ({ 0, 0, 3 }, "test_plain");
    h.rig.pathMix (0).muteA.set (true); // never read without a region
    h.rig.pathMix (1).muteA.set (true);
    testcat::callLog().size = 0;
    h.run (32, 0.5f, 0.25f);
    EXPECT_EQ (h.out (0, 5), 1.0f);
    EXPECT_EQ (h.out (1, 5), 0.5f);
    ASSERT_EQ (testcat::callLog().size, 2);
    EXPECT_EQ (testcat::callLog().entries[0].uid, second->uid());
    EXPECT_EQ (testcat::callLog().entries[1].uid, first->uid());
}

//======================================================================================================
// Slots

TEST (RigSlots, SwitchingOffCrossfadesOverTwelveMilliseconds)
{
    RigHarness h (128);
    auto* block = static_cast<testcat::TestBlock*> (h.rig.addBlock ({ 0, 0, 0 }, "test_gain"));
    h.run (128);
    EXPECT_EQ (h.out (0, 0), 2.0f);

    block->setLiveOn (false);
    const float step = 128.0f / 576.0f;
    float fade = 1.0f;
    for (int buffer = 1; buffer <= 5; ++buffer)
    {
        SCOPED_TRACE (buffer);
        const float from = fade;
        fade = std::max (fade - step, 0.0f);
        h.run (128);
        EXPECT_FLOAT_EQ (rig::bypassFadeOf (*block), fade);
        EXPECT_EQ (block->processCount, 1 + buffer);
        // wet x fade + dry x (1 - fade), both ramped from where the last buffer ended
        EXPECT_NEAR (h.out (0, 0), 2.0f * from + (1.0f - from), 1.0e-5f);
        EXPECT_NEAR (h.out (1, 127), 2.0f * (from + (fade - from) * 127 / 128) + 1.0f - (from + (fade - from) * 127 / 128), 1.0e-4f);
    }
    EXPECT_EQ (fade, 0.0f);
    h.run (128, 0.3f, 0.3f);
    EXPECT_EQ (block->processCount, 6);
    EXPECT_EQ (h.out (0, 7), 0.3f);

    block->setLiveOn (true);
    h.run (128);
    EXPECT_FLOAT_EQ (rig::bypassFadeOf (*block), step);
}

TEST (RigSlots, TailBlockRingsOnAfterSwitchingOff)
{
    RigHarness h (128);
    auto* block = static_cast<testcat::TestBlock*> (h.rig.addBlock ({ 0, 0, 0 }, "test_tail"));
    for (int i = 0; i < 4; ++i)
        h.run (128);
    EXPECT_NEAR (h.out (0, 127), 2.0f, 1.0e-5f); // x + 0.5 y settles at twice the input

    block->setLiveOn (false);
    for (int i = 0; i < 5; ++i)
        h.run (128);
    EXPECT_EQ (rig::bypassFadeOf (*block), 0.0f);
    // Its input is silent now but the echo keeps ringing over the dry signal.
    h.run (1, 0.0f, 0.0f);
    const float ringing = h.out (0, 0);
    EXPECT_GT (ringing, 0.0f);
    h.run (1, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (h.out (0, 0), ringing * 0.5f);
    EXPECT_EQ (block->processCount, 4 + 5 + 2);
    h.run (64, 1.0f, 1.0f);
    EXPECT_NEAR (h.out (0, 63), 1.0f, 1.0e-5f); // dry passes, the block hears nothing
}

TEST (RigSlots, SelfBypassBlockIsAlwaysProcessedAndNeverFaded)
{
    RigHarness h (64);
    auto* block = static_cast<testcat::TestBlock*> (h.rig.addBlock ({ 0, 0, 0 }, "test_selfbypass"));
    h.run (64);
    EXPECT_EQ (h.out (0, 0), 2.0f);
    block->setLiveOn (false);
    h.run (64);
    EXPECT_EQ (rig::bypassFadeOf (*block), 0.0f);
    EXPECT_EQ (block->processCount, 2);
    EXPECT_EQ (h.out (0, 0), 1.0f);
}

// The player edits the grid while a sine plays: a block removed, added, replaced or copied fades out or in as its
// switch does, one moved changes nothing, and a parallel region that appears or goes fades the lanes' merge in or
// out the same way. The largest step from one sample to the next stays within the louder tone's own step and what a
// 12 ms fade between the two sounds adds; the tone never goes exactly silent for more than a sample; a neutral edit
// changes the level by less than 1 dB; and the edit is heard whole once its fade is over.
TEST (RigSlots, StructuralEditsWhileASinePlaysFadeAsTheSwitchDoes)
{
    using rig::Cell;
    struct Case
    {
        const char* name;
        std::function<void (rig::Rig&)> setUp;
        std::function<void (rig::Rig&)> edit;
        float gainBefore;
        float gainAfter;
    };
    const auto add = [] (Cell cell, const char* type) { return [=] (rig::Rig& rig) { rig.addBlock (cell, type); }; };
    const auto gainFirst = add ({ 0, 0, 0 }, "test_gain"); // twice the input
    const auto routeToB = [] (rig::Rig& rig) { rig.pathMix (0).splitType.set (2); rig.pathMix (0).toB.set (true); };
    const auto muteB = [] (rig::Rig& rig) { rig.pathMix (0).muteB.set (true); };
    const Case cases[] = {
        { "remove", gainFirst, [] (rig::Rig& rig) { rig.removeBlock ({ 0, 0, 0 }); }, 2.0f, 1.0f },
        { "add", [] (rig::Rig&) {}, add ({ 0, 0, 1 }, "test_gain"), 1.0f, 2.0f },
        { "add a neutral block", gainFirst, add ({ 0, 0, 1 }, "test_plain"), 2.0f, 2.0f },
        { "add over a taken cell", gainFirst, add ({ 0, 0, 0 }, "test_plain"), 2.0f, 1.0f },
        { "replace", gainFirst, [] (rig::Rig& rig) { rig.replaceBlock ({ 0, 0, 0 }, "test_plain"); }, 2.0f, 1.0f },
        { "move", [] (rig::Rig& rig) { rig.addBlock ({ 0, 0, 0 }, "test_gain"); rig.addBlock ({ 0, 0, 1 }, "test_plain"); },
          [] (rig::Rig& rig) { rig.exchangeCells ({ 0, 0, 0 }, { 0, 0, 5 }); }, 2.0f, 2.0f },
        { "duplicate", gainFirst, [] (rig::Rig& rig) { rig.duplicateBlock ({ 0, 0, 0 }, { 1, 0, 3 }); }, 2.0f, 4.0f },
        // Lane A passes the input, lane B doubles it and the merge adds them: 3 x, then 2 x.
        { "remove from a parallel lane",
          [] (rig::Rig& rig) { rig.addBlock ({ 0, 1, 0 }, "test_gain"); rig.addBlock ({ 0, 1, 1 }, "test_plain"); },
          [] (rig::Rig& rig) { rig.removeBlock ({ 0, 1, 0 }); }, 3.0f, 2.0f },
        // A parallel region that appears or goes: the merge starts or stops adding lane B, its dry signal included.
        { "first block into lane B", [] (rig::Rig&) {}, add ({ 0, 1, 2 }, "test_gain"), 1.0f, 3.0f },
        { "first neutral block into lane B adds the dry lane", [] (rig::Rig&) {}, add ({ 0, 1, 2 }, "test_plain"), 1.0f, 2.0f },
        { "first neutral block into a lane B routed the whole signal", routeToB, add ({ 0, 1, 2 }, "test_plain"), 1.0f, 1.0f },
        { "first neutral block into a muted lane B", muteB, add ({ 0, 1, 2 }, "test_plain"), 1.0f, 1.0f },
        { "last block out of lane B", add ({ 0, 1, 2 }, "test_gain"), [] (rig::Rig& rig) { rig.removeBlock ({ 0, 1, 2 }); }, 3.0f, 1.0f },
        { "last neutral block out of a lane B routed the whole signal",
          [=] (rig::Rig& rig) { routeToB (rig); rig.addBlock ({ 0, 1, 2 }, "test_plain"); },
          [] (rig::Rig& rig) { rig.removeBlock ({ 0, 1, 2 }); }, 1.0f, 1.0f },
        { "only lane B block moved back to lane A", add ({ 0, 1, 2 }, "test_gain"),
          [] (rig::Rig& rig) { rig.exchangeCells ({ 0, 1, 2 }, { 0, 0, 2 }); }, 3.0f, 2.0f },
        // The block fades out where it stood before the region that takes it fades in.
        { "lane A block moved into an empty lane B", add ({ 0, 0, 2 }, "test_gain"),
          [] (rig::Rig& rig) { rig.exchangeCells ({ 0, 0, 2 }, { 0, 1, 2 }); }, 2.0f, 3.0f },
        { "lane A block moved into a lane B whose region fades out",
          [] (rig::Rig& rig) { rig.addBlock ({ 0, 0, 2 }, "test_gain"); rig.addBlock ({ 0, 1, 5 }, "test_gain"); },
          [] (rig::Rig& rig) { rig.removeBlock ({ 0, 1, 5 }); rig.exchangeCells ({ 0, 0, 2 }, { 0, 1, 2 }); }, 6.0f, 3.0f },
        // A region that stays goes on from its gains: the lane its mix silences stays silent.
        { "neutral block beside a lane B routed the whole signal",
          [=] (rig::Rig& rig) { routeToB (rig); rig.addBlock ({ 0, 1, 2 }, "test_plain"); },
          add ({ 0, 0, 6 }, "test_plain"), 1.0f, 1.0f },
    };
    constexpr double rate = 48000.0, hz = 220.0, amplitude = 0.5;
    constexpr int blockSize = 128;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RigHarness h (blockSize, rate);
        c.setUp (h.rig);
        // A snapshot's first buffer ramps the split and merge gains from where a new snapshot starts them: on silence.
        h.run (blockSize, 0.0f, 0.0f);
        std::vector<float> in, out;
        h.playSine (10, blockSize, hz, amplitude, in, out);
        c.edit (h.rig);
        for (int buffer = 0; buffer < 40; ++buffer)
        {
            h.playSine (1, blockSize, hz, amplitude, in, out);
            h.rig.freePlayedOut(); // as the processor's timer does between buffers
        }

        const double loudest = amplitude * std::max (c.gainBefore, c.gainAfter);
        const double allowed = loudest * 2.0 * M_PI * hz / rate + 1.2 * loudest / (0.012 * rate);
        const testsupport::LargestStep largest (out);
        EXPECT_LE (largest.size, allowed) << "at sample " << largest.at << " of " << out.size();
        EXPECT_LE (testsupport::longestZeroRun (out), 1u);
        if (c.gainBefore == c.gainAfter)
        {
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR (out[i], c.gainAfter * in[i], amplitude * c.gainAfter * (1.0 - std::pow (10.0, -1.0 / 20.0)))
                    << "more than 1 dB off at sample " << i;
        }
        for (size_t i = out.size() - blockSize; i < out.size(); ++i)
            ASSERT_NEAR (out[i], c.gainAfter * in[i], 1.0e-5f) << "the edit is heard whole at sample " << i;
        h.rig.freePlayedOut();
        const auto& playing = testcat::playingSnapshot (h.rig);
        EXPECT_TRUE (playing.path (0).leaving.empty() && playing.path (1).leaving.empty())
            << "a block that has faded out goes with the next snapshot";
        int start = 0, end = 0;
        h.rig.getParallelRegion (0, start, end);
        EXPECT_EQ (playing.path (0).start, start) << "a region that has faded out goes with the next snapshot";
    }
}

// A region whose lane B is late (a block with latency) delays lane A to meet it. An edit elsewhere rebuilds the
// snapshot while the tone plays: lane A's delay goes on with what it holds, so the tone neither gaps nor steps.
TEST (RigSlots, AnEditBesideALateLaneKeepsTheLanesDelayFull)
{
    constexpr double rate = 48000.0, hz = 220.0, amplitude = 0.5;
    constexpr int blockSize = 128;
    RigHarness h (blockSize, rate);
    h.rig.addBlock ({ 0, 1, 2 }, "test_lat64");
    std::vector<float> in, out;
    h.playSine (10, blockSize, hz, amplitude, in, out);
    out.clear(); // the lanes' own delay, heard once as the tone begins
    h.playSine (2, blockSize, hz, amplitude, in, out);
    h.rig.addBlock ({ 0, 0, 6 }, "test_plain");
    for (int buffer = 0; buffer < 40; ++buffer)
    {
        h.playSine (1, blockSize, hz, amplitude, in, out);
        h.rig.freePlayedOut();
    }

    const double allowed = 2.0 * amplitude * 2.0 * M_PI * hz / rate + 1.2 * 2.0 * amplitude / (0.012 * rate);
    const testsupport::LargestStep largest (out);
    EXPECT_LE (largest.size, allowed) << "at sample " << largest.at << " of " << out.size();
    EXPECT_LE (testsupport::longestZeroRun (out), 1u);
}

// A crossover region sums to the signal with its phase turned, so its arrival and its going cannot be told by the
// level: lane A crossfades between the whole signal and its lows while lane B's highs fade, and the tone moves by no
// more than its own step and a 12 ms fade between the two sounds adds.
TEST (RigSlots, ACrossoverRegionThatAppearsOrGoesCrossfadesLaneAToItsLows)
{
    constexpr double rate = 48000.0, hz = 220.0, amplitude = 0.5;
    constexpr int blockSize = 128;
    RigHarness h (blockSize, rate);
    h.rig.pathMix (0).splitType.set (3);
    std::vector<float> in, out;
    h.playSine (10, blockSize, hz, amplitude, in, out);
    h.rig.addBlock ({ 0, 1, 2 }, "test_plain");
    h.playSine (40, blockSize, hz, amplitude, in, out);
    h.rig.removeBlock ({ 0, 1, 2 });
    h.playSine (40, blockSize, hz, amplitude, in, out);

    const double allowed = amplitude * 2.0 * M_PI * hz / rate + 1.2 * 2.0 * amplitude / (0.012 * rate);
    const testsupport::LargestStep largest (out);
    EXPECT_LE (largest.size, allowed) << "at sample " << largest.at << " of " << out.size();
    EXPECT_LE (testsupport::longestZeroRun (out), 1u);
}

//======================================================================================================
// Scenes, footswitches and pedals

TEST (RigControls, SceneChangeLoadsValuesButFootswitchActionsWin)
{
    RigHarness h (64);
    auto* block = h.rig.addBlock ({ 0, 0, 0 }, "test_gain");
    for (int s = 0; s < 6; ++s)
    {
        block->setSceneValue (s, 0, 0.5f * s); // gain
        block->setSceneValue (s, 1, 10.0f * s); // mix
    }
    block->setSceneOn (2, false);
    h.rig.setFootswitchFunctions (3, {}, { { block->uid(), "mix", 5.0f, 900.0f } });
    h.controls.footswitches[3] = true;
    h.run (64);
    EXPECT_EQ (block->value (1), 100.0f); // applied on the snapshot's first buffer, clamped

    block->setLiveValue (1, 1.0f);
    h.controls.scene = 2;
    h.run (64);
    EXPECT_EQ (h.rig.currentScene(), 2);
    EXPECT_EQ (block->value (0), 1.0f);
    EXPECT_EQ (block->value (1), 100.0f);
    EXPECT_FALSE (block->isOn());
    EXPECT_LT (rig::bypassFadeOf (*block), 1.0f); // scene switches crossfade like any other

    h.controls.scene = 17;
    h.run (64);
    EXPECT_EQ (h.rig.currentScene(), 5);
}

TEST (RigControls, FootswitchChangesSwitchBlocksAndApplyActions)
{
    RigHarness h (64);
    auto* switched = h.rig.addBlock ({ 0, 0, 0 }, "test_plain");
    auto* driven = h.rig.addBlock ({ 0, 0, 1 }, "test_gain");
    h.rig.setFootswitchFunctions (0, { switched->uid() }, { { driven->uid(), "", 0.0f, 1.0f }, { driven->uid(), "gain", 1.0f, 3.0f } });
    h.controls.scene = 1;
    h.run (64); // takes the baseline: nothing switched
    EXPECT_TRUE (switched->isOn());
    EXPECT_FALSE (driven->isOn()); // but the new snapshot applied every action once
    EXPECT_FALSE (driven->isOnInScene (1));
    EXPECT_EQ (driven->value (0), 1.0f);

    h.controls.footswitches[0] = true;
    h.run (64);
    EXPECT_TRUE (switched->isOn());
    EXPECT_TRUE (switched->isOnInScene (1));
    EXPECT_TRUE (driven->isOn());
    EXPECT_EQ (driven->value (0), 3.0f);

    h.controls.footswitches[0] = false;
    h.run (64);
    EXPECT_FALSE (switched->isOn());
    EXPECT_FALSE (switched->isOnInScene (1));
    EXPECT_TRUE (switched->isOnInScene (0));
    EXPECT_EQ (driven->value (0), 1.0f);
}

// The editor presses a row on the message thread and the pedal on the audio thread: the blocks must end up the
// same either way, whatever the row holds.
TEST (RigControls, APressOnTheMessageThreadLeavesTheBlocksAsTheAudioThreadsPressDoes)
{
    struct Case
    {
        const char* name;
        bool switchesPlain;
        std::vector<rig::FootswitchAction> functions; // uid 1 is the plain block, 2 the gain block
    };
    const Case cases[] = {
        { "a block alone", true, {} },
        { "an on state held the other way", false, { { 2, "", 1.0f, 0.0f } } },
        { "a parameter and a block", true, { { 2, "gain", 0.5f, 3.5f } } },
        { "everything at once", true, { { 2, "", 0.0f, 1.0f }, { 2, "mix", 90.0f, 10.0f }, { 1, "freq", 100.0f, 5000.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RigHarness audio (64), message (64);
        for (auto* h : { &audio, &message })
        {
            h->rig.addBlock ({ 0, 0, 0 }, "test_plain");
            h->rig.addBlock ({ 0, 0, 1 }, "test_gain");
            h->rig.setFootswitchFunctions (5, c.switchesPlain ? std::vector<int> { 1 } : std::vector<int> {}, c.functions);
            h->controls.scene = 3;
            h->run (64); // the baseline, and the functions once at their off values
        }
        for (const bool on : { true, false })
        {
            SCOPED_TRACE (on);
            audio.controls.footswitches[5] = on;
            audio.run (64);
            message.rig.applyFootswitch (5, on);
            for (const int uid : { 1, 2 })
            {
                const auto& heard = *audio.rig.findBlock (uid);
                const auto& pressed = *message.rig.findBlock (uid);
                EXPECT_EQ (pressed.isOn(), heard.isOn()) << uid;
                for (int s = 0; s < rig::Rig::numScenes; ++s)
                    EXPECT_EQ (pressed.isOnInScene (s), heard.isOnInScene (s)) << uid << " scene " << s;
                for (int p = 0; p < (int) heard.type().params.size(); ++p)
                    EXPECT_EQ (pressed.value (p), heard.value (p)) << uid << " param " << p;
            }
        }
    }
}

TEST (RigControls, PedalFollowsTheSkewedRangeAboveAThreshold)
{
    RigHarness h (64);
    auto* block = h.rig.addBlock ({ 0, 0, 0 }, "test_gain"); // freq 20..20000, centre 1000
    h.rig.assignExpression (0, block->uid(), "freq", 0.0f, 1.0f);
    h.rig.assignExpression (1, block->uid(), "gain", 1.0f, 0.5f); // reversed heel and toe
    h.controls.pedals = { 0.2f, 0.0f };
    h.run (64); // baseline after a new rig: nothing applied
    EXPECT_EQ (block->value (2), 1000.0f);

    struct Step
    {
        float pedal0, pedal1;
        float freq, gain;
    };
    const Step steps[] = {
        { 0.20005f, 0.0f, 1000.0f, 2.0f }, // moves below the threshold change nothing
        { 0.5f, 0.0f, 1000.0f, 2.0f },
        { 1.0f, 1.0f, 20000.0f, 2.0f },
        { 0.0f, 0.5f, 20.0f, 3.0f },
        { 0.0f, 0.501f, 20.0f, 2.998f },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.pedal0);
        h.controls.pedals = { s.pedal0, s.pedal1 };
        h.run (64);
        EXPECT_NEAR (block->value (2), s.freq, 0.05f);
        EXPECT_NEAR (block->value (0), s.gain, 1.0e-4f);
    }
    EXPECT_EQ (block->sceneValue (0, 2), 1000.0f); // pedals write live values only
}

TEST (RigControls, ClearedRecordTakesTheControlsAsTheNewBaseline)
{
    RigHarness h (64);
    auto* block = h.rig.addBlock ({ 0, 0, 0 }, "test_gain");
    h.rig.assignFootswitch (0, block->uid());
    h.rig.assignExpression (0, block->uid(), "mix", 0.0f, 1.0f);
    h.run (64);

    h.rig.takeControlsAsBaseline(); // what loading a preset does
    h.controls.footswitches[0] = true;
    h.controls.pedals[0] = 0.7f;
    h.run (64);
    EXPECT_TRUE (block->isOn()); // not switched: the first buffer only records
    EXPECT_EQ (block->value (1), 50.0f);

    h.controls.pedals[0] = 0.70005f;
    h.run (64);
    EXPECT_EQ (block->value (1), 50.0f);
    h.controls.pedals[0] = 0.701f;
    h.run (64);
    EXPECT_NEAR (block->value (1), 70.1f, 1.0e-3f);
}

TEST (RigSection, LongBuffersRunInChunksThroughBothPathsAndTheOutputStage)
{
    RigHarness h (512);
    auto* first = h.rig.addBlock ({ 0, 0, 0 }, "test_plain");
    auto* second = h.rig.addBlock ({ 1, 0, 0 }, "test_gain");
    for (int i = 0; i < 1000; ++i)
        h.buffer.setSample (0, i, (float) i);
    // Twice the level at the output: ramped in across the first chunk, whole from the second on.
    h.rig.ioSettings().outLevel.set (20.0f * std::log10 (2.0f));
    testcat::callLog().size = 0;
    h.rig.runSection (h.buffer, 1000, h.controls, h.info);

    const auto& log = testcat::callLog();
    ASSERT_EQ (log.size, 4);
    const int expected[4][2] = { { first->uid(), 512 }, { second->uid(), 512 }, { first->uid(), 488 }, { second->uid(), 488 } };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (log.entries[(size_t) i].uid, expected[i][0]);
        EXPECT_EQ (log.entries[(size_t) i].numSamples, expected[i][1]);
    }
    EXPECT_NEAR (h.out (0, 999), 999.0f * 4.0f, 1.0e-2f);
}

namespace
{
// A preset change under a steady input: while the next preset is read, with its output 12 dB up already set, the
// rig plays on as it was; then the old sound fades out over 10 ms and the new one in over 10 ms from the sample
// the old one reached silence. The gap and the whole dip take the same time at every rate and buffer size.
TEST (RigSection, APresetChangeFadesOutAndInInTheSameTimeAtEveryRateAndBufferSize)
{
    struct Case
    {
        const char* name;
        double rate;
        int bufferSize;
    };
    const Case cases[] = { { "44.1 kHz, 64", 44100.0, 64 },
                           { "48 kHz, 64", 48000.0, 64 },
                           { "48 kHz, 128", 48000.0, 128 },
                           { "96 kHz, 512", 96000.0, 512 },
                           { "48 kHz, 1024", 48000.0, 1024 } };
    constexpr float newLevel = 4.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testcat::RigHarness h (c.bufferSize, c.rate);
        std::vector<float> out;
        const auto play = [&] (int buffers) {
            for (int b = 0; b < buffers; ++b)
            {
                h.run (c.bufferSize);
                for (int i = 0; i < c.bufferSize; ++i)
                    out.push_back (h.out (0, i));
            }
        };
        {
            const rig::Rig::PresetChange change (h.rig);
            h.rig.ioSettings().outLevel.set (20.0 * std::log10 ((double) newLevel));
            h.rig.rebuild();
            play (2);
        }
        play ((int) (0.06 * c.rate) / c.bufferSize + 2);

        const auto dipStart = std::find_if (out.begin(), out.end(), [] (float x) { return x < 0.99f; });
        ASSERT_NE (dipStart, out.end());
        EXPECT_LE (*std::max_element (out.begin(), dipStart), 1.0f) << "the old sound with the new preset's level";
        const auto dipEnd = std::find_if (dipStart, out.end(), [] (float x) { return x >= 0.99f * newLevel; });
        ASSERT_NE (dipEnd, out.end());
        EXPECT_NEAR (out.back(), newLevel, 1.0e-4f);
        EXPECT_LE (*std::max_element (out.begin(), out.end()), newLevel + 1.0e-4f);

        const auto quiet = std::count_if (dipStart, dipEnd, [] (float x) { return x < 0.1f; });
        const double msPerSample = 1000.0 / c.rate;
        // Below -20 dB of the old sound for the last tenth of its fade. The new one rises with the square of its fade,
        // which its input and its output both follow: below 0.1 until the fade reaches the root of 0.1 / newLevel.
        EXPECT_NEAR ((double) quiet * msPerSample, 10.0 * (0.1 + std::sqrt (0.1 / newLevel)), 0.05);
        EXPECT_NEAR ((double) (dipEnd - dipStart) * msPerSample, 2.0 * 10.0 * 0.99, 0.1);
    }
}

// The next preset's blocks hear the input rise with its fade in: a delay that took in the input at once would give
// its abrupt start back as a click in the first repeat, long after the fade had hidden it in the dry sound. The
// input rises from where it stopped whatever comes meanwhile: another change opened as the preset leaves the
// handover's silence, or halfway up its fade, holds it as it is, and when that change rebuilds nothing and the
// preset is brought back, its input goes on rising from there, never jumping to the whole of it.
TEST (RigSection, TheRepeatsOfThePresetThatFadesInCarryNoClick)
{
    struct Case
    {
        const char* name;
        int bufferSize;
        /** Buffers of the fade in played before another change opens, counted from the one that holds the
            handover's silence; -1: none opens. */
        int buffersIntoFadeIn;
    };
    const Case cases[] = {
        { "a change, 64", 64, -1 },
        { "a change, 512", 512, -1 },
        { "brought back from the handover's silence", 64, 0 },
        { "brought back mid-fade", 64, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RigHarness h (c.bufferSize);
        h.rig.addBlock ({ 0, 0, 0 }, "test_plain");
        std::vector<float> out;
        const auto play = [&] (int buffers) {
            for (int b = 0; b < buffers; ++b)
            {
                h.run (c.bufferSize);
                out.insert (out.end(), h.buffer.getReadPointer (0), h.buffer.getReadPointer (0) + c.bufferSize);
            }
        };
        play (4);
        {
            const rig::Rig::PresetChange change (h.rig);
            h.rig.clear ("repeats");
            h.rig.addBlock ({ 0, 0, 0 }, "test_repeat");
            play (2);
        }
        if (c.buffersIntoFadeIn >= 0)
        {
            const int bound = (int) (0.1 * 48000.0) / c.bufferSize;
            while (std::find (out.end() - c.bufferSize, out.end(), 0.0f) == out.end() && (int) out.size() < bound * c.bufferSize)
                play (1);
            ASSERT_LT ((int) out.size(), bound * c.bufferSize) << "no handover's silence";
            play (c.buffersIntoFadeIn);
            const rig::Rig::PresetChange another (h.rig);
            play ((int) (0.05 * 48000.0) / c.bufferSize);
        }
        play ((int) (0.1 * 48000.0) / c.bufferSize + 2);

        ASSERT_NEAR (out.back(), 1.5f, 1.0e-4f) << "the new preset with its repeat plays";
        // A fade of 10 ms moves a steady input of 1 by about 1/480 a sample; the repeat of a jump moves it by 0.5.
        const testsupport::LargestStep step (out);
        EXPECT_LT (step.size, 0.01f) << "at sample " << step.at;
    }
}

// The processor reads the player's controls before it takes the rig's lock, so the first buffer after a preset
// change ends may carry the scene the player left: the new preset's blocks must never be put in it. A buffer long
// enough for the whole fade out (10 ms, 480 samples at 48 kHz) is where a handover in that very buffer would do so.
TEST (RigSection, TheFirstBufferAfterAPresetChangeEndsPutsNoNewBlockInTheSceneItsControlsStillName)
{
    for (const int bufferSize : { 512, 1024 })
    {
        SCOPED_TRACE (bufferSize);
        RigHarness h (bufferSize);
        h.rig.addBlock ({ 0, 0, 0 }, "test_gain");
        h.controls.scene = 1;
        h.run (bufferSize);
        ASSERT_EQ (h.rig.currentScene(), 1);

        rig::Block* next = nullptr;
        {
            const rig::Rig::PresetChange change (h.rig);
            h.rig.clear ("next"); // the next preset opens in scene A
            next = h.rig.addBlock ({ 0, 0, 0 }, "test_gain");
            next->setSceneValue (0, 0, 0.5f);
            next->setSceneValue (1, 0, 3.0f);
            next->setSceneOn (1, false);
            next->applyScene (0);
            h.run (bufferSize);
        }
        const auto inSceneA = [&] { return next->value (0) == 0.5f && next->isOn(); };

        h.run (bufferSize); // controls read before the change ended
        EXPECT_TRUE (inSceneA()) << "the buffer with the old controls put the new block in scene B";
        h.controls.scene = 0;
        for (int b = 0; b < (int) (0.05 * 48000.0) / bufferSize + 2; ++b)
            h.run (bufferSize);
        EXPECT_TRUE (inSceneA());
        EXPECT_EQ (h.rig.currentScene(), 0);
        EXPECT_EQ (testcat::playingSnapshot (h.rig).blocks().front(), next) << "the new preset plays";
    }
}
} // namespace
