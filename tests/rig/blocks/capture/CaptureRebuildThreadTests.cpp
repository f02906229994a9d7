// What a change of rate does to a capture block on the threads that meet in it: the message thread's prepare builds
// nothing, a loading thread builds the capture again, and whatever makes that rebuild useless stops it.

#include "rig/blocks/capture/NamAmpBlock.h"
#include "tests/rig/blocks/capture/FakeCapture.h"
#include "tests/rig/blocks/capture/NamAmpBlockProbe.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/rig/model/RigHarness.h"
#include "tests/support/LargestStep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using capture_test::dbGain;
using capture_test::namType;
using capture_test::NamAmpBlockTest;
using capture_test::resetLog;
using capture_test::resetStall;

// A wait for a loading thread or the message thread, long enough for a sanitized run on two busy cores.
constexpr int waitMs = 60000;
} // namespace

// A new rate is heard at once: prepare sets the capture aside unbuilt, silent, and a loading thread builds it
// again, after which it plays at the new rate with its own delay.
TEST_F (NamAmpBlockTest, PrepareLeavesTheRebuildToALoadingThreadAndIsSilentUntilItArrives)
{
    rig::NamAmpBlock block (namType());
    block.prepare (48000.0, 128);
    const auto capture = writeCapture ("rated.nam", "{}", R"({"loudness": -10.0})", R"(, "sample_rate": 48000)");
    ASSERT_EQ (block.loadFile (capture).portuguese(), "");
    ASSERT_NEAR (play (block, 0.5f, 0.5f), 0.5 * dbGain (-8.0), 1e-6);
    resetLog().take();

    block.prepare (44100.0, 128);
    EXPECT_TRUE (resetLog().take().empty()) << "prepare built the capture on the calling thread";
    EXPECT_TRUE (rig::NamAmpBlockProbe { block }.waitsForRebuild());
    EXPECT_TRUE (block.preparationLeft());
    EXPECT_EQ (play (block, 0.5f, 0.5f), 0.0f) << "never the capture built for the old rate";

    rig::Report report;
    std::thread loading ([&] { report = block.finishPreparation(); });
    const auto loadingThread = loading.get_id();
    loading.join();
    EXPECT_EQ (report.portuguese(), "");
    const auto resets = resetLog().take();
    ASSERT_EQ (resets.size(), 1u);
    EXPECT_EQ (resets[0].thread, loadingThread);
    EXPECT_FALSE (block.preparationLeft());
    EXPECT_FALSE (rig::NamAmpBlockProbe { block }.waitsForRebuild());
    EXPECT_GT (block.latencySamples(), 0);
    EXPECT_NEAR (play (block, 0.5f, 0.5f), 0.5 * dbGain (-8.0), 1e-3) << "the capture plays again, resampled";

    // Back at the format it was built for, a capture waiting for its rebuild plays as it is.
    block.prepare (48000.0, 128);
    block.prepare (44100.0, 128);
    EXPECT_FALSE (block.preparationLeft());
    EXPECT_TRUE (resetLog().take().empty());
}

// A rebuild that takes long, stopped by whatever makes it useless: the rate changing again (the newest rate is then
// built), the capture cleared. Neither waits for the rebuild to finish.
TEST_F (NamAmpBlockTest, ARebuildStopsWhenItsFormatChangesAgainOrItsCaptureGoes)
{
    struct Case
    {
        const char* name;
        std::function<void (rig::NamAmpBlock&)> interrupt;
        bool playsCapture;
    };
    const Case cases[] = {
        { "rate changed again", [] (rig::NamAmpBlock& b) { b.prepare (44100.0, 256); }, true },
        { "capture cleared", [] (rig::NamAmpBlock& b) { b.clearFile(); }, false },
    };
    const auto capture = writeCapture ("slow.nam", R"({"stallFromBlock": 1024})", "{}", R"(, "sample_rate": 48000)");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::NamAmpBlock block (namType());
        block.prepare (48000.0, 256);
        ASSERT_EQ (block.loadFile (capture).portuguese(), "");
        resetStall().released = false;
        const int stoppedBefore = resetStall().stopped.load();

        block.prepare (48000.0, 1024);
        rig::Report report;
        std::thread loading ([&] { report = block.finishPreparation(); });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (! resetStall().inside.load() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        EXPECT_TRUE (resetStall().inside.load()) << "the rebuild never began";
        c.interrupt (block);
        loading.join();
        EXPECT_EQ (resetStall().stopped.load(), stoppedBefore + 1) << "stopped, not released";
        EXPECT_EQ (report.portuguese(), "") << "a stopped rebuild has nothing to tell";

        EXPECT_EQ (block.preparationLeft(), c.playsCapture);
        EXPECT_EQ (block.finishPreparation().portuguese(), "");
        EXPECT_FALSE (block.preparationLeft());
        EXPECT_NEAR (play (block, 0.5f, 0.5f), 0.5f, 1e-3) << "the identity capture or the input";
        EXPECT_EQ (block.latencySamples() > 0, c.playsCapture) << "resampled at 44.1 kHz, dry without a capture";
    }
    resetStall().released = true;
}

// Through the rig, as the player changes the rate: the message thread's prepare builds nothing, the capture comes
// back from the load threads, the rig rebuilds with its new delay, and quitting during a rebuild stops it.
TEST_F (NamAmpBlockTest, ARigRebuildsItsCaptureForANewRateOnItsLoadThreads)
{
    const auto capture = writeCapture ("rig.nam", R"({"stallFromBlock": 1024})", R"({"loudness": -12.0})", R"(, "sample_rate": 48000)");
    auto harness = std::make_unique<testcat::RigHarness> (128, 48000.0);
    auto& rig = harness->rig;
    juce::StringArray statuses;
    rig.onStatus = [&statuses] (const rig::Report& report) { statuses.add (report.portuguese()); };
    auto* block = rig.addBlock ({ 0, 0, 0 }, "nam");
    ASSERT_NE (block, nullptr);
    rig.loadBlockFile (block, capture);
    ASSERT_TRUE (testcat::pumpUntil ([&] { return statuses.size() == 1; }, waitMs));
    ASSERT_EQ (statuses[0], "");
    const auto mainThread = std::this_thread::get_id();
    const auto level = [&] {
        for (int i = 0; i < 40; ++i)
            harness->run (128, 0.5f, 0.5f);
        return harness->out (0, 127);
    };
    EXPECT_NEAR (level(), 0.5 * dbGain (-6.0), 1e-5);
    resetLog().take();

    rig.prepare (44100.0, 128);
    ASSERT_TRUE (testcat::pumpUntil ([&] { return rig.latencySamples() > 0; }, waitMs));
    for (const auto& reset : resetLog().take())
        EXPECT_NE (reset.thread, mainThread) << "built on the message thread";
    EXPECT_NEAR (level(), 0.5 * dbGain (-6.0), 1e-3) << "the capture plays again, resampled";
    EXPECT_TRUE (statuses.size() == 1) << "a rebuild that went well says nothing";

    // Quitting while a rebuild runs: the rig's load threads stop it and the rig goes at once.
    resetStall().released = false;
    const int stoppedBefore = resetStall().stopped.load();
    rig.prepare (44100.0, 1024);
    ASSERT_TRUE (testcat::pumpUntil ([] { return resetStall().inside.load(); }, waitMs));
    harness.reset();
    EXPECT_EQ (resetStall().stopped.load(), stoppedBefore + 1);
    resetStall().released = true;
}

/** An empty capture block the player hears (so the dry guitar), played a buffer at a time with a 220 Hz tone at
    half level, and what the rig said. */
struct HeardEmptyCaptureBlock
{
    static constexpr double rate = 48000.0, hz = 220.0, amplitude = 0.5;
    static constexpr int blockSize = 128;

    testcat::RigHarness harness { blockSize, rate };
    juce::StringArray statuses;
    rig::Block* block = nullptr;
    std::vector<float> in, out;

    HeardEmptyCaptureBlock()
    {
        harness.rig.onStatus = [this] (const rig::Report& report) { statuses.add (report.portuguese()); };
        block = harness.rig.addBlock ({ 0, 0, 0 }, "nam");
    }

    void play (int buffers) { harness.playSine (buffers, blockSize, hz, amplitude, in, out); }

    /** No step larger than the tone's own and one 12 ms fade's, and no silence beyond a fade's one silent sample. */
    void expectNoStepOrSilenceBeyondTheFades() const
    {
        const testsupport::LargestStep largest (out);
        EXPECT_LE (largest.size, amplitude * 2.0 * M_PI * hz / rate + 1.2 * amplitude / (0.012 * rate)) << "at sample " << largest.at;
        EXPECT_LE (testsupport::longestZeroRun (out), 1u) << "silence beyond the fades";
    }
};

// A player loads a capture into an empty block they hear, so the dry guitar: it plays on while the capture loads,
// fades out once it is in, and the capture fades in from that silent sample, so there is no hole beyond the fades and
// no step larger than a fade makes; the dry guitar never sounds again once it faded out. The capture inverts, so any
// sample of the same sign as the input after the silence is the dry guitar coming back.
TEST_F (NamAmpBlockTest, ACaptureLoadedIntoAHeardEmptyBlockNeverLetsTheDryGuitarBackOnceItFadedOut)
{
    // Its load is held until the test lets it end, after the rig has faded the dry guitar out.
    const auto inverting = writeCapture ("inverting.nam", R"({"gain": -1.0, "stallFromBlock": 1})", "{}", R"(, "sample_rate": 48000)");
    HeardEmptyCaptureBlock heard;
    auto& [harness, statuses, block, in, out] = heard;
    ASSERT_NE (block, nullptr);

    heard.play (10);
    const auto requestedAt = out.size();
    resetStall().released = false;
    harness.rig.loadBlockFile (block, inverting);
    heard.play (10);
    resetStall().released = true; // the load ends only now, and this thread hears of it only when it next asks
    ASSERT_TRUE (testcat::pumpUntil ([&heard] { return heard.statuses.size() == 1; }, waitMs));
    ASSERT_EQ (statuses[0], "");
    heard.play (20);

    size_t silentAt = out.size();
    for (size_t i = requestedAt; i < out.size() && silentAt == out.size(); ++i)
        if (out[i] == 0.0f && in[i] != 0.0f)
            silentAt = i;
    ASSERT_LT (silentAt, out.size()) << "the dry guitar fades out to silence";
    for (size_t i = silentAt; i < out.size(); ++i)
        ASSERT_LE (out[i] * in[i], 1.0e-6f) << "the dry guitar is back at sample " << i - requestedAt << " after the request";
    EXPECT_NEAR (out.back(), -in.back(), 1.0e-4) << "the capture plays whole once its fade is over";
    heard.expectNoStepOrSilenceBeyondTheFades();
}

// The same with a capture whose load takes a while, as a large one does: the dry guitar plays on for as long as the
// load runs, and the capture takes over with nothing but the handover's fades between them.
TEST_F (NamAmpBlockTest, AFirstCaptureThatTakesAWhileToLoadLeavesNoHoleWhileItLoads)
{
    const auto slow = writeCapture ("slow.nam", R"({"stallFromBlock": 128})", "{}", R"(, "sample_rate": 48000)");
    HeardEmptyCaptureBlock heard;
    auto& [harness, statuses, block, in, out] = heard;
    ASSERT_NE (block, nullptr);
    resetStall().released = false;
    heard.play (10);
    harness.rig.loadBlockFile (block, slow);
    ASSERT_TRUE (testcat::pumpUntil ([] { return resetStall().inside.load(); }, waitMs)) << "the load never began";
    heard.play (20); // 53 ms of a load that has not ended
    resetStall().released = true;
    ASSERT_TRUE (testcat::pumpUntil ([&heard] { return heard.statuses.size() == 1; }, waitMs));
    ASSERT_EQ (statuses[0], "");
    heard.play (20);

    heard.expectNoStepOrSilenceBeyondTheFades();
    EXPECT_NEAR (out.back(), in.back(), 1.0e-4) << "the identity capture plays whole once its fade is over";
}
