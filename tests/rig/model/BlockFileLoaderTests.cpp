#include "rig/model/PresetReader.h"
#include "rig/model/PresetWriter.h"
#include "rig/model/Rig.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/rig/model/PlayingSnapshot.h"
#include "tests/rig/model/RigHarness.h"
#include "tests/rig/model/TestCatalogue.h"
#include "tests/support/FadeLengths.h"
#include "tests/support/LargestStep.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using testcat::pumpFor;
using testcat::pumpUntil;

namespace
{
/** What a rig reported, kept outside the rig so that it can be checked after the rig is gone. */
struct Reports
{
    juce::StringArray statuses;
    int rebuilds = 0;
};

/** A rig that reports to `reports` and starts its loads through `startThread` (its own pool when null). */
std::unique_ptr<rig::Rig> makeRig (const std::shared_ptr<Reports>& reports, rig::Rig::ThreadStarter startThread = nullptr)
{
    auto rig = std::make_unique<rig::Rig> (std::move (startThread));
    rig->onStatus = [reports] (const rig::Report& report) { reports->statuses.add (report.portuguese()); };
    rig->onLatencyChanged = [reports] { ++reports->rebuilds; };
    return rig;
}

class BlockFileLoader : public testing::Test
{
protected:
    void SetUp() override { testcat::fileGate().reset(); }

    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
    std::unique_ptr<rig::Rig> rig = makeRig (reports);
    testcat::TempFolder temp;
};
} // namespace

TEST_F (BlockFileLoader, ResultsComeBackOnTheMessageThreadAfterARebuild)
{
    struct Case
    {
        const char* name;
        const char* type;
        const char* file;
        const char* status;
        bool loads;
    };
    const Case cases[] = {
        { "success", "test_file", "Lead.nam", "", true },
        { "the block's failure text, after the file's name", "test_file", "fail.nam", "fail.nam nao foi carregado: Falha: fail.nam", false },
        { "a block that takes no files", "test_plain", "Lead.nam", "Lead.nam nao foi carregado: Este bloco nao carrega arquivos.", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        reports->statuses.clear();
        auto* block = rig->addBlock ({ 0, 0, 0 }, c.type);
        const int rebuildsBefore = reports->rebuilds;
        const auto file = temp.file (c.file);

        rig->loadBlockFile (block, file);
        EXPECT_EQ (block->getRequestedFile(), file);
        ASSERT_TRUE (pumpUntil ([&] { return reports->statuses.size() == 1; }));
        EXPECT_EQ (reports->statuses[0], c.status);
        EXPECT_EQ (reports->rebuilds, rebuildsBefore + 1);
        EXPECT_EQ (block->getLoadedFile(), c.loads ? file : juce::File());
    }
}

TEST_F (BlockFileLoader, BlockOutsideTheGridIsIgnored)
{
    const auto* type = &rig->addBlock ({ 0, 0, 0 }, "test_file")->type();
    rig->removeBlock ({ 0, 0, 0 });
    const int rebuildsBefore = reports->rebuilds;
    testcat::TestBlock stray (*type);
    rig->loadBlockFile (&stray, temp.file ("Lead.nam"));
    pumpFor (100);
    EXPECT_TRUE (reports->statuses.isEmpty());
    EXPECT_EQ (reports->rebuilds, rebuildsBefore);
}

// A block that nobody holds any more but its load is heard by nobody: taken out of the grid, left behind with a
// rig that read a preset ahead on the playing rig's threads, or left with its rig. Its load stops at once, lets
// the block go and says nothing. A rig that goes waits for its loads.
TEST_F (BlockFileLoader, ALoadWhoseBlockIsGoneStopsAndSaysNothing)
{
    struct Case
    {
        const char* name;
        bool inStagedRig;
        std::function<void (std::unique_ptr<rig::Rig>&)> leave;
    };
    const Case cases[] = {
        { "block removed", false, [] (std::unique_ptr<rig::Rig>& r) { r->removeBlock ({ 0, 0, 0 }); } },
        { "rig read ahead dropped", true, [] (std::unique_ptr<rig::Rig>& r) { r.reset(); } },
        { "rig destroyed", false, [] (std::unique_ptr<rig::Rig>& r) { r.reset(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testcat::fileGate().reset();
        reports = std::make_shared<Reports>();
        rig = makeRig (reports);
        std::unique_ptr<rig::Rig> staged;
        if (c.inStagedRig)
            staged = makeRig (reports, rig->threadStarter());
        auto& holder = c.inStagedRig ? staged : rig;
        auto* block = holder->addBlock ({ 0, 0, 0 }, "test_file");
        std::weak_ptr<rig::Block> watch = holder->referenceAt ({ 0, 0, 0 });
        holder->loadBlockFile (block, temp.file ("hold.nam"));
        ASSERT_TRUE (pumpUntil ([] { return testcat::fileGate().isWaiting ("hold.nam"); }));

        c.leave (holder);
        const int rebuildsAfterLeaving = reports->rebuilds;
        if (rig == nullptr)
        {
            EXPECT_TRUE (watch.expired()) << "the rig went while its load still ran";
        }
        EXPECT_TRUE (pumpUntil ([&] { return watch.expired(); })) << "the load held on to a block nobody wants";
        pumpFor (100);
        EXPECT_TRUE (reports->statuses.isEmpty()) << reports->statuses.joinIntoString ("|");
        EXPECT_EQ (reports->rebuilds, rebuildsAfterLeaving);
    }
}

TEST_F (BlockFileLoader, TheNewestRequestWinsWhateverFinishesLast)
{
    auto* block = rig->addBlock ({ 0, 0, 0 }, "test_file");
    const auto first = temp.file ("holdA.nam");
    const auto second = temp.file ("holdB.nam");
    rig->loadBlockFile (block, first);
    ASSERT_TRUE (pumpUntil ([] { return testcat::fileGate().isWaiting ("holdA.nam"); }));
    rig->loadBlockFile (block, second);
    EXPECT_EQ (block->getRequestedFile(), second);

    // B is let go first, but A is already loading and ends after it was superseded.
    testcat::fileGate().release ("holdB.nam");
    pumpFor (50);
    testcat::fileGate().release ("holdA.nam");
    ASSERT_TRUE (pumpUntil ([&] { return reports->statuses.size() == 1; }));
    pumpFor (100);
    EXPECT_EQ (reports->statuses.size(), 1); // A's result is dropped
    EXPECT_EQ (block->getLoadedFile(), second);
    EXPECT_EQ (rig::writePreset (*rig)["paths"][0]["blocks"][0]["file"].toString(), second.getFullPathName());
}

TEST_F (BlockFileLoader, AFailedNewestRequestSaysWhichOlderFileGotIn)
{
    auto* block = rig->addBlock ({ 0, 0, 0 }, "test_file");
    const auto older = temp.file ("holdA.nam");
    rig->loadBlockFile (block, older);
    ASSERT_TRUE (pumpUntil ([] { return testcat::fileGate().isWaiting ("holdA.nam"); }));
    rig->loadBlockFile (block, temp.file ("hold-fail.nam"));

    testcat::fileGate().release ("holdA.nam");
    ASSERT_TRUE (pumpUntil ([] { return testcat::fileGate().isWaiting ("hold-fail.nam"); }));
    testcat::fileGate().release ("hold-fail.nam");
    ASSERT_TRUE (pumpUntil ([&] { return reports->statuses.size() == 1; }));
    EXPECT_EQ (reports->statuses[0], "hold-fail.nam nao foi carregado: Falha: hold-fail.nam\nArquivo em uso: holdA.nam");
    EXPECT_EQ (block->getLoadedFile(), older);

    // A failure with nothing new in between says nothing more: what played before plays on.
    rig->loadBlockFile (block, temp.file ("fail.nam"));
    ASSERT_TRUE (pumpUntil ([&] { return reports->statuses.size() == 2; }));
    EXPECT_EQ (reports->statuses[1], "fail.nam nao foi carregado: Falha: fail.nam");
}

TEST_F (BlockFileLoader, AThreadThatCannotStartIsReported)
{
    rig = makeRig (reports, [] (std::function<void()>) { return false; });
    auto* block = rig->addBlock ({ 0, 0, 0 }, "test_file");
    rig->loadBlockFile (block, temp.file ("Lead.nam"));
    EXPECT_EQ (reports->statuses.joinIntoString ("|"), "Nao foi possivel iniciar o carregamento do arquivo.");
    EXPECT_EQ (block->getLoadedFile(), juce::File());
}

// A block's file is the player's from the moment it is asked for: a save while it loads, or after it failed with
// nothing else playing, names it; a failure that leaves an earlier file playing names that one.
TEST_F (BlockFileLoader, ASaveNamesTheFileThePlayerChoseWhateverItsLoadDid)
{
    auto* block = rig->addBlock ({ 0, 0, 0 }, "test_file");
    const auto savedFile = [this] { return rig::writePreset (*rig)["paths"][0]["blocks"][0]["file"].toString(); };

    const auto pending = temp.file ("hold.nam");
    rig->loadBlockFile (block, pending);
    ASSERT_TRUE (pumpUntil ([] { return testcat::fileGate().isWaiting ("hold.nam"); }));
    EXPECT_TRUE (block->isFileLoadPending());
    EXPECT_EQ (savedFile(), pending.getFullPathName()) << "still loading";

    // Reopened before its load ends, the preset asks for the same file again.
    const auto saved = rig::writePreset (*rig);
    testcat::fileGate().release ("hold.nam");
    ASSERT_TRUE (pumpUntil ([&] { return reports->statuses.size() == 1; }));
    EXPECT_FALSE (block->isFileLoadPending());
    EXPECT_EQ (rig::readPreset (*rig, saved).portuguese(), "");
    block = rig->allBlocks().front();
    EXPECT_EQ (block->getRequestedFile(), pending);
    ASSERT_TRUE (pumpUntil ([&] { return block->getLoadedFile() == pending; }));

    const auto failing = temp.file ("fail.nam");
    rig->loadBlockFile (block, failing);
    ASSERT_TRUE (pumpUntil ([&] { return ! block->isFileLoadPending(); }));
    EXPECT_EQ (savedFile(), pending.getFullPathName()) << "the earlier file plays on";

    auto* empty = rig->addBlock ({ 0, 0, 1 }, "test_file");
    rig->loadBlockFile (empty, failing);
    ASSERT_TRUE (pumpUntil ([&] { return ! empty->isFileLoadPending(); }));
    EXPECT_EQ (rig::writePreset (*rig)["paths"][0]["blocks"][1]["file"].toString(), failing.getFullPathName())
        << "failed with nothing playing: it fails again, with its warning, when the preset is opened";
}

// A file picked over one that plays and refused leaves the block sound: it plays its file on, names no problem of
// its own, and tells which file was not loaded and why, on the status line and beside its file, until the next pick.
TEST_F (BlockFileLoader, AFailedPickOverAPlayingFileLeavesTheBlockSoundAndNamesTheFile)
{
    auto* block = rig->addBlock ({ 0, 0, 0 }, "test_file");
    const auto good = temp.file ("Lead.nam");
    rig->loadBlockFile (block, good);
    ASSERT_TRUE (pumpUntil ([&] { return reports->statuses.size() == 1; }));
    ASSERT_EQ (block->getLoadedFile(), good);
    EXPECT_TRUE (block->failedPick().isEmpty());

    rig->loadBlockFile (block, temp.file ("room-fail.nam"));
    ASSERT_TRUE (pumpUntil ([&] { return reports->statuses.size() == 2; }));
    const juce::String told = "room-fail.nam nao foi carregado: Falha: room-fail.nam";
    EXPECT_EQ (reports->statuses[1], told);
    EXPECT_EQ (block->getLoadedFile(), good) << "the good file plays on";
    EXPECT_TRUE (block->fileProblem().isEmpty()) << block->fileProblem().portuguese();
    EXPECT_EQ (block->failedPick().portuguese(), told);

    rig->loadBlockFile (block, good);
    ASSERT_TRUE (pumpUntil ([&] { return reports->statuses.size() == 3; }));
    EXPECT_TRUE (block->failedPick().isEmpty()) << "told until the next pick";
}

TEST_F (BlockFileLoader, AMissingFileStaysInThePresetItCameFrom)
{
    const auto gone = temp.folder.getChildFile ("unplugged/Lead.nam").getFullPathName();
    auto preset = juce::JSON::parse (R"({"paths": [{"blocks": [{"type": "test_file", "uid": 1, "row": 0, "col": 0,
                                        "file": ")" + gone + R"("}]}]})");
    EXPECT_EQ (rig::readPreset (*rig, preset).portuguese(), "Arquivo nao encontrado: " + gone);
    EXPECT_EQ (rig::writePreset (*rig)["paths"][0]["blocks"][0]["file"].toString(), gone);
    auto* block = rig->blockAt ({ 0, 0, 0 });
    EXPECT_EQ (block->fileProblem().portuguese(), "Arquivo nao encontrado: " + gone) << "the block says so where it shows";

    // A file the player loads in its place, even one that fails, is no missing file: the block tells why it
    // failed instead, until another file is loaded.
    rig->loadBlockFile (block, temp.file ("fail.nam"));
    ASSERT_TRUE (pumpUntil ([&] { return ! block->isFileLoadPending(); }));
    EXPECT_EQ (block->fileProblem().portuguese(), "fail.nam nao foi carregado: Falha: fail.nam");
    pumpFor (200);
    EXPECT_EQ (block->fileProblem().portuguese(), "fail.nam nao foi carregado: Falha: fail.nam") << "kept once the status line has moved on";
    rig->loadBlockFile (block, temp.file ("Lead.nam"));
    ASSERT_TRUE (pumpUntil ([&] { return ! block->isFileLoadPending(); }));
    EXPECT_TRUE (block->fileProblem().isEmpty()) << block->fileProblem().portuguese();
}

// A sine plays through a file block while its first file loads. A block the player left empty, and heard, fades its
// input out instead of cutting it, waits in silence and fades in again once the load has ended; a block that waits
// from its first buffer on (a preset's) is silent from the start. The largest step from one sample to the next
// stays near the sine's own, and each fade takes 12 ms, as a block switched on or off does.
TEST_F (BlockFileLoader, AFirstFileLoadingWhileASinePlaysFadesTheBlockOutAndIn)
{
    struct Case
    {
        const char* name;
        bool heardBefore;
    };
    constexpr double rate = 48000.0, hz = 220.0, amplitude = 0.5;
    constexpr int blockSize = 128;
    const double toneStep = amplitude * 2.0 * M_PI * hz / rate;
    for (const auto c : { Case { "a block heard empty", true }, Case { "a block waiting from its first buffer", false } })
    {
        SCOPED_TRACE (c.name);
        testcat::fileGate().reset();
        testcat::RigHarness h (blockSize, rate);
        auto* block = h.rig.addBlock ({ 0, 0, 0 }, "test_file");
        const auto file = temp.file ("hold.nam");
        std::vector<float> in, out;
        const auto play = [&] (int buffers) { h.playSine (buffers, blockSize, hz, amplitude, in, out); };

        if (! c.heardBefore)
            h.rig.loadBlockFile (block, file);
        play (10);
        if (c.heardBefore)
            h.rig.loadBlockFile (block, file);
        ASSERT_TRUE (pumpUntil ([] { return testcat::fileGate().isWaiting ("hold.nam"); }));
        play (10);
        float waitingPeak = 0.0f;
        for (size_t i = out.size() - (size_t) blockSize; i < out.size(); ++i)
            waitingPeak = std::max (waitingPeak, std::abs (out[i]));
        EXPECT_EQ (waitingPeak, 0.0f) << "silent while the file loads";

        testcat::fileGate().release ("hold.nam");
        ASSERT_TRUE (pumpUntil ([&] { return ! block->isAwaitingFile(); }));
        play (10);

        const testsupport::LargestStep largest (out);
        EXPECT_LT (largest.size, 1.25 * toneStep) << "at sample " << largest.at << "; the sine's own largest step is " << toneStep;
        const testsupport::FadeLengths fade (in, out, 0);
        EXPECT_NEAR (fade.out * 1000.0 / rate, c.heardBefore ? 12.0 : 0.0, 1.0) << "ms of the input's fade out";
        EXPECT_NEAR (fade.in * 1000.0 / rate, 12.0, 1.0) << "ms of the fade in";
        EXPECT_NEAR (out.back(), amplitude * std::sin (2.0 * M_PI * hz * (double) (out.size() - 1) / rate), 1e-5)
            << "the input passes whole once the fade is over";
    }
}
