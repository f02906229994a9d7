/*
 * Exercises the editing side of a rig: blocks enter, leave and change cells in a grid of path,
 * lane and slot, and footswitches and pedals refer to them by uid. The tests make an edit and then
 * read it back from the rig's own lists, from the snapshot that plays, or from the number of
 * rebuilds it caused. A refused call is recognised by what stays the same, such as the uid
 * counter, the block list or the rebuild count. File loads finish while the message loop is
 * pumped, so the tests that use them wait for a condition before they go on.
 */
#include "rig/model/Rig.h"
#include "tests/rig/model/BypassFade.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/rig/model/PlayingSnapshot.h"
#include "tests/rig/model/RigHarness.h"
#include "tests/rig/model/RigProbe.h"
#include "tests/rig/model/TestCatalogue.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
using rig::Cell;

// Every rebuild ends in onLatencyChanged, so counting its calls counts rebuilds.
struct CountingRig : rig::Rig
{
    CountingRig()
    {
        onLatencyChanged = [this] { ++rebuilds; };
    }
    int rebuilds = 0;
};

/** Whether the block reads the rig's current scene: it follows a change of it. */
bool followsRigScene (rig::Rig& rig, const rig::Block& block)
{
    const int before = rig.currentScene();
    // The modulo wraps the last scene to 0, so the target is a valid scene that differs from the
    // present one. A block with a scene index of its own would fail to match after the change.
    rig.setScene ((before + 1) % rig::Rig::numScenes);
    const bool follows = block.sceneIndex() == rig.currentScene();
    // The caller's scene is put back, because tests go on to check values that depend on the
    // current scene.
    rig.setScene (before);
    return follows;
}
} // namespace

// Each case is wrong in one respect only, either the cell or the type, so a missing check shows up
// under that case's name.
TEST (RigGrid, AddRejectsInvalidCellsAndUnknownTypesWithoutTouchingTheCounter)
{
    struct Case
    {
        const char* name;
        Cell cell;
        const char* type;
    };
    const Case cases[] = {
        { "slot 8", { 0, 0, 8 }, "test_plain" },   { "path 2", { 2, 0, 0 }, "test_plain" },
        { "lane -1", { 0, -1, 0 }, "test_plain" }, { "invalid cell", {}, "test_plain" },
        { "unknown type", { 0, 0, 0 }, "xyz" },    { "empty type", { 0, 0, 0 }, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh rig per case keeps the uid expectation simple: the first uid handed out is 1, so
        // a counter still at 1 means that neither refused call used one up.
        CountingRig rig;
        EXPECT_EQ (rig.addBlock (c.cell, c.type), nullptr);
        EXPECT_EQ (rig.replaceBlock (c.cell, c.type), nullptr);
        EXPECT_EQ (rig::RigProbe { rig }.nextBlockUid(), 1);
        EXPECT_EQ (rig.rebuilds, 0);
        EXPECT_TRUE (rig.allBlocks().empty());
    }
}

// A uid belongs to the place in the rig and not to the block object: replacing hands it on, so
// footswitch and pedal assignments that name it still find a block.
TEST (RigGrid, UidsRunOnAndReplaceKeepsTheOldOne)
{
    CountingRig rig;
    // Preparing comes before the first add, so the blocks can only have their rate and block size
    // from the rig handing them on as they are created.
    rig.prepare (44100.0, 256);
    rig.rebuilds = 0; // the edits' rebuilds are counted
    auto* first = rig.addBlock ({ 0, 0, 0 }, "test_plain");
    auto* second = rig.addBlock ({ 0, 0, 1 }, "test_plain");
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (first->uid(), 1);
    EXPECT_EQ (second->uid(), 2);
    EXPECT_TRUE (followsRigScene (rig, *first));
    EXPECT_EQ (static_cast<testcat::TestBlock*> (first)->preparedRate, 44100.0);
    EXPECT_EQ (static_cast<testcat::TestBlock*> (first)->preparedBlockSize, 256);

    auto* replaced = rig.replaceBlock ({ 0, 0, 1 }, "test_gain");
    ASSERT_NE (replaced, nullptr);
    EXPECT_EQ (replaced->uid(), 2);
    EXPECT_EQ (rig.findBlock (2), replaced);
    EXPECT_EQ (rig.addBlock ({ 1, 1, 7 }, "test_plain")->uid(), 3);
    // Three adds and one replace make four rebuilds, one for each edit.
    EXPECT_EQ (rig.rebuilds, 4);

    // replaceBlock on an empty cell is addBlock: a fresh uid, all scenes on.
    auto* added = rig.replaceBlock ({ 1, 0, 0 }, "test_plain");
    // Uids 1, 2 and 3 went to the adds. The replace above reused 2 and did not advance the
    // counter, so the next fresh one is 4.
    EXPECT_EQ (added->uid(), 4);
}

TEST (RigGrid, AddCallsOnBlockCreatedBeforeTheBlockEntersTheGrid)
{
    rig::Rig rig;
    // Both start values are the opposite of what is expected, so the test also fails if the
    // callback is not run at all.
    bool wasInGrid = true;
    int uidSeen = 0;
    rig.onBlockCreated = [&] (rig::Block& block) {
        wasInGrid = rig.cellOf (&block).isValid();
        uidSeen = block.uid();
        // Writing a scene value here shows that the callback may set up the new block, and that
        // entering the grid afterwards does not reset it.
        block.setSceneValue (0, 1, 77.0f);
    };
    auto* block = rig.addBlock ({ 0, 1, 2 }, "test_plain");
    EXPECT_FALSE (wasInGrid);
    EXPECT_EQ (uidSeen, 1);
    EXPECT_EQ (block->sceneValue (0, 1), 77.0f);
    EXPECT_EQ (rig.cellOf (block), (Cell { 0, 1, 2 }));
    EXPECT_EQ (rig.blockAt ({ 0, 1, 2 }), block);
    // The reference is weak: it has to be locked to reach the block, and it counts as expired
    // where a cell has none.
    EXPECT_EQ (rig.referenceAt ({ 0, 1, 2 }).lock().get(), block);

    // An empty cell and cells outside the grid hold nothing, and ask for nothing outside it.
    for (const auto cell : { Cell { 0, 1, 3 }, Cell {}, Cell { 2, 0, 0 }, Cell { 0, 2, 0 }, Cell { 0, 0, 8 }, Cell { 0, 0, -1 } })
    {
        EXPECT_EQ (rig.blockAt (cell), nullptr);
        EXPECT_TRUE (rig.referenceAt (cell).expired());
    }
}

// Values travel from the old block by parameter name and not by index. The two types order their
// parameters differently enough to show it: bright and mix match by name, while level has no
// partner and tone is new.
TEST (RigGrid, ReplaceCarriesSameNamedNonChoiceValuesPerScene)
{
    rig::Rig rig;
    auto* old = rig.addBlock ({ 0, 0, 3 }, "test_drive"); // drive, level, mix(0..100), shape, bright
    for (int s = 0; s < 6; ++s)
    {
        old->setSceneValue (s, 0, 9.0f);          // drive: parameter 0 of the new type, not carried
        old->setSceneValue (s, 2, 10.0f * s);     // mix: carried, clamped to 0..50
        old->setSceneValue (s, 3, 2.0f);          // shape: a choice in the new type, not carried
        old->setSceneValue (s, 4, s % 2 ? 1.0f : 0.0f); // bright: a toggle, carried
        old->setSceneOn (s, s != 3);
    }
    // Switching to scene 3 before the replace makes the new block arrive in a scene where the old
    // one was off, so the live state is tested along with the stored scenes.
    rig.setScene (3);
    rig.onBlockCreated = [] (rig::Block& b) { b.setSceneValue (5, 1, 8.0f); }; // tone: the callback's value stays

    auto* block = rig.replaceBlock ({ 0, 0, 3 }, "test_tone"); // drive, tone, mix(0..50), shape(choice), bright
    ASSERT_NE (block, nullptr);
    for (int s = 0; s < 6; ++s)
    {
        SCOPED_TRACE (s);
        EXPECT_EQ (block->sceneValue (s, 0), 3.0f);
        EXPECT_EQ (block->sceneValue (s, 1), s == 5 ? 8.0f : 5.0f);
        EXPECT_EQ (block->sceneValue (s, 2), std::min (10.0f * s, 50.0f));
        EXPECT_EQ (block->sceneValue (s, 3), 0.0f);
        EXPECT_EQ (block->sceneValue (s, 4), s % 2 ? 1.0f : 0.0f);
        EXPECT_EQ (block->isOnInScene (s), s != 3);
    }
    // Scene 3 is current and the old block was off there.
    EXPECT_FALSE (block->isOn());
    // A fade of 0 means that the block starts out fully bypassed instead of fading down from on.
    // Its live mix is scene 3's value, 10 * 3 = 30.
    EXPECT_EQ (rig::bypassFadeOf (*block), 0.0f);
    EXPECT_EQ (block->value (2), 30.0f);
}

TEST (RigGrid, RemoveDropsTheBlockFromEveryAssignmentButKeepsLabels)
{
    rig::Rig rig;
    auto* doomed = rig.addBlock ({ 0, 0, 0 }, "test_plain");
    auto* kept = rig.addBlock ({ 0, 0, 1 }, "test_plain");
    rig.assignFootswitch (2, doomed->uid());
    rig.assignFootswitch (5, doomed->uid());
    rig.assignFootswitch (5, kept->uid());
    rig.setFootswitchName (2, "Solo");
    // This call sets the uid list and the function list together, so the present uids are passed
    // back in to keep them. The functions name both blocks, so the removal has to pick out one
    // entry and leave the other.
    rig.setFootswitchFunctions (2, rig.footswitch (2).uids, { { doomed->uid(), "mix", 0, 100 }, { kept->uid(), "mix", 1, 2 } });
    rig.assignExpression (1, doomed->uid(), "mix", 0, 1);
    rig.assignExpression (1, kept->uid(), "mix", 0, 1);

    rig.removeBlock ({ 0, 0, 0 });
    // The removed block has uid 1 and the kept one uid 2. Footswitch 2 listed only uid 1 and ends
    // empty, while footswitch 5 listed both and keeps 2.
    EXPECT_TRUE (rig.footswitch (2).uids.empty());
    EXPECT_EQ (rig.footswitch (5).uids, std::vector<int> { 2 });
    ASSERT_EQ (rig.footswitch (2).functions.size(), 1u);
    EXPECT_EQ (rig.footswitch (2).functions[0].uid, 2);
    ASSERT_EQ (rig.expressionAssigns (1).size(), 1u);
    EXPECT_EQ (rig.expressionAssigns (1)[0].uid, 2);
    EXPECT_EQ (rig.footswitch (2).name, "Solo");
    EXPECT_EQ (rig.findBlock (1), nullptr);

    // Removing from an empty cell, or from a path outside the grid, changes nothing and therefore
    // causes no rebuild.
    CountingRig counting;
    counting.removeBlock ({ 0, 0, 0 });
    counting.removeBlock ({ 3, 0, 0 });
    EXPECT_EQ (counting.rebuilds, 0);
}

// Unlike removeBlock and replaceBlock, an add over an occupied cell neither cleans up the
// assignments nor hands on the uid. The new block gets uid 2, and the footswitch goes on naming 1.
TEST (RigGrid, AddOnAnOccupiedCellLeavesOldAssignmentsDangling)
{
    rig::Rig rig;
    rig.addBlock ({ 0, 0, 0 }, "test_plain");
    rig.assignFootswitch (0, 1);
    rig.setFootswitchFunctions (0, rig.footswitch (0).uids, { { 1, "", 0, 1 } });
    rig.rebuild();
    // This fixes the starting point: the function reaches a block before the second add, so its
    // absence afterwards is due to that add.
    EXPECT_EQ (testcat::playingSnapshot (rig).footswitch (0).functions().size(), 1u);

    rig.addBlock ({ 0, 0, 0 }, "test_plain");
    EXPECT_EQ (rig.footswitch (0).uids, std::vector<int> { 1 });
    // The rig's list still holds uid 1, but the snapshot holds only what could be resolved to a
    // block, so audio never meets the dangling entry.
    EXPECT_TRUE (testcat::playingSnapshot (rig).footswitch (0).blocks().empty());
    EXPECT_TRUE (testcat::playingSnapshot (rig).footswitch (0).functions().empty());
}

TEST (RigGrid, ExchangeTradesTwoCellsAndTheNewRuntimePlaysTheMovedBlock)
{
    testcat::RigHarness h;
    auto& rig = h.rig;
    auto* gain = rig.addBlock ({ 0, 0, 0 }, "test_gain");
    auto* other = rig.addBlock ({ 0, 0, 1 }, "test_plain");
    gain->setSceneValue (0, 0, 3.0f);
    gain->setSceneOn (2, false);
    gain->applyScene (0);
    rig.assignFootswitch (4, gain->uid());
    rig.assignExpression (1, gain->uid(), "mix", 0.0f, 1.0f);

    rig.exchangeCells ({ 0, 0, 0 }, { 1, 0, 5 }); // onto an empty cell: a move
    EXPECT_EQ (rig.blockAt ({ 0, 0, 0 }), nullptr);
    EXPECT_EQ (rig.blockAt ({ 1, 0, 5 }), gain);
    // The move keeps the same object and uid, so pointers, scene values and assignments taken
    // before it still hold.
    EXPECT_EQ (rig.findBlock (1), gain);
    EXPECT_EQ (gain->sceneValue (0, 0), 3.0f);
    EXPECT_FALSE (gain->isOnInScene (2));
    EXPECT_EQ (rig.footswitch (4).uids, std::vector<int> { 1 });
    // The snapshot refers to blocks by pointer, so it has to be rebuilt by the exchange and lead
    // to the very same object in its new cell.
    ASSERT_EQ (testcat::playingSnapshot (rig).footswitch (4).blocks().size(), 1u);
    EXPECT_EQ (testcat::playingSnapshot (rig).footswitch (4).blocks()[0], gain);
    ASSERT_EQ (testcat::playingSnapshot (rig).pedal (1).size(), 1u);
    EXPECT_EQ (testcat::playingSnapshot (rig).pedal (1)[0].block, gain);

    const int processedBefore = static_cast<testcat::TestBlock*> (gain)->processCount;
    h.run (64, 0.5f, 0.25f);
    EXPECT_EQ (static_cast<testcat::TestBlock*> (gain)->processCount, processedBefore + 1);
    // Scene 0 holds a gain of 3, so the inputs 0.5 and 0.25 come out as 1.5 and 0.75. The last of
    // the 64 samples is read.
    EXPECT_FLOAT_EQ (h.out (0, 63), 1.5f);
    EXPECT_FLOAT_EQ (h.out (1, 63), 0.75f);

    rig.exchangeCells ({ 1, 0, 5 }, { 0, 0, 1 }); // onto a block: a swap
    EXPECT_EQ (rig.blockAt ({ 0, 0, 1 }), gain);
    EXPECT_EQ (rig.blockAt ({ 1, 0, 5 }), other);

    CountingRig counting;
    counting.addBlock ({ 0, 0, 0 }, "test_plain");
    const int rebuildsBefore = counting.rebuilds;
    // A cell with itself, a lane outside the grid and an invalid cell are all refused: no rebuild
    // follows and the block stays where it was.
    for (const auto& [a, b] : { std::pair<Cell, Cell> { { 0, 0, 0 }, { 0, 0, 0 } }, { { 0, 0, 0 }, { 0, 2, 0 } }, { {}, { 0, 0, 1 } } })
        counting.exchangeCells (a, b);
    EXPECT_EQ (counting.rebuilds, rebuildsBefore);
    EXPECT_NE (counting.blockAt ({ 0, 0, 0 }), nullptr);
}

TEST (RigGrid, DuplicateTakesANewUidTheSceneSetsAndTheFileButNoAssignments)
{
    CountingRig rig;
    testcat::TempFolder temp;
    // The gate is shared by the tests and not owned by this one, so it is reset before a load
    // depends on it.
    testcat::fileGate().reset();
    int created = 0;
    rig.onBlockCreated = [&] (rig::Block&) { ++created; };
    auto* source = rig.addBlock ({ 1, 1, 2 }, "test_file"); // level -60..12 dB
    rig.addBlock ({ 1, 1, 3 }, "test_plain");
    const auto file = temp.file ("Lead.nam");
    rig.loadBlockFile (source, file);
    // The load does not finish inside loadBlockFile. The copy is made only once the file is in
    // place, which makes this the case of a finished load; the next test covers the others.
    ASSERT_TRUE (testcat::pumpUntil ([&] { return source->getLoadedFile() == file; }));
    for (size_t s = 0; s < 6; ++s)
    {
        source->setSceneValue (s, 0, -10.0f * (float) s);
        source->setSceneOn (s, s != 4);
    }
    source->setSceneValue (5, 0, 40.0f); // out of range: held to the top, which the copy keeps
    rig.assignFootswitch (0, source->uid());
    rig.assignExpression (0, source->uid(), "level", 0.0f, 1.0f);
    // Scene 4 is the one that is switched off, so the copy has to come up off, with that scene's
    // level of -10 * 4 = -40 live.
    rig.setScene (4);
    // The two adds have already run the callback. Counting again from zero shows that a duplicate
    // does not run it, which would otherwise let it write over the copied values.
    created = 0;
    const int uidBefore = rig::RigProbe { rig }.nextBlockUid();

    auto* copy = rig.duplicateBlock ({ 1, 1, 2 }, { 1, 1, 4 });
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (rig.blockAt ({ 1, 1, 4 }), copy);
    EXPECT_EQ (copy->uid(), uidBefore);
    EXPECT_EQ (rig::RigProbe { rig }.nextBlockUid(), uidBefore + 1);
    EXPECT_EQ (&copy->type(), &source->type());
    EXPECT_TRUE (followsRigScene (rig, *copy));
    for (size_t s = 0; s < 6; ++s)
    {
        SCOPED_TRACE (s);
        // Scene 5 was set to 40, held to the top of the range at 12, and is copied as 12. The
        // other scenes run from 0 down to -40.
        EXPECT_EQ (copy->sceneValue (s, 0), s == 5 ? 12.0f : -10.0f * (float) s);
        EXPECT_EQ (copy->isOnInScene (s), s != 4);
    }
    EXPECT_FALSE (copy->isOn()); // scene 4 is current and off
    EXPECT_EQ (copy->value (0), -40.0f);
    EXPECT_EQ (rig::bypassFadeOf (*copy), 0.0f);
    EXPECT_EQ (created, 0);
    EXPECT_EQ (rig.footswitchOf (copy->uid()), -1);
    EXPECT_EQ (rig.expressionAssigns (0).size(), 1u);
    EXPECT_EQ (testcat::playingSnapshot (rig).blocks().size(), 3u);
    // The copy asks for the source's file at once but loads it for itself, so the request can be
    // checked immediately and the loaded file only after pumping.
    EXPECT_EQ (copy->getRequestedFile(), file);
    EXPECT_TRUE (testcat::pumpUntil ([&] { return copy->getLoadedFile() == file; }));

    struct Case
    {
        const char* name;
        Cell source, target;
    };
    // These cover an occupied target, an empty source, a cell onto itself and cells outside the
    // grid. A refusal must leave the uid counter alone too, so it stays one past the copy's uid.
    const Case refused[] = {
        { "target taken", { 1, 1, 2 }, { 1, 1, 3 } },
        { "source empty", { 0, 0, 0 }, { 0, 0, 1 } },
        { "onto itself", { 1, 1, 2 }, { 1, 1, 2 } },
        { "target past slot 7", { 1, 1, 2 }, { 1, 1, 8 } },
        { "invalid source", {}, { 0, 0, 1 } },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.name);
        const int rebuildsBefore = rig.rebuilds;
        const auto blocksBefore = rig.allBlocks();
        EXPECT_EQ (rig.duplicateBlock (c.source, c.target), nullptr);
        EXPECT_EQ (rig.rebuilds, rebuildsBefore);
        EXPECT_EQ (rig.allBlocks(), blocksBefore);
        EXPECT_EQ (rig::RigProbe { rig }.nextBlockUid(), uidBefore + 1);
    }
}

TEST (RigGrid, DuplicateTakesTheFileThePlayerChoseWhileItLoadsOrAfterItFailed)
{
    // The file the preset would save for the source is the one the copy must carry, loaded or not yet.
    struct Case
    {
        const char* name;
        const char* file;
        bool loads;
    };
    const Case cases[] = {
        { "still loading", "hold.nam", true },
        { "load failed", "fail.nam", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CountingRig rig;
        testcat::TempFolder temp;
        testcat::fileGate().reset();
        auto* source = rig.addBlock ({ 0, 0, 0 }, "test_file");
        const auto file = temp.file (c.file);
        rig.loadBlockFile (source, file);
        // The copy must be made at a known moment: either while the loader is held at the gate, so
        // the load is certainly unfinished, or after the load has ended without a file.
        if (c.loads)
            ASSERT_TRUE (testcat::pumpUntil ([&] { return testcat::fileGate().isWaiting (c.file); }));
        else
            ASSERT_TRUE (testcat::pumpUntil ([&] { return ! source->isFileLoadPending(); }));
        // In both cases nothing is loaded yet the saved file is already the chosen one. Copying
        // the loaded file would therefore lose the choice.
        ASSERT_EQ (source->getLoadedFile(), juce::File());
        ASSERT_EQ (source->getSavedFile(), file);

        auto* copy = rig.duplicateBlock ({ 0, 0, 0 }, { 0, 0, 1 });
        ASSERT_NE (copy, nullptr);
        EXPECT_EQ (copy->getRequestedFile(), file);
        EXPECT_EQ (copy->getSavedFile(), file);

        // The release lets the held loads go on. Source and copy are both waited for, so no load
        // is left pending when the rig and the folder go away.
        testcat::fileGate().release (c.file);
        ASSERT_TRUE (testcat::pumpUntil ([&] { return ! copy->isFileLoadPending() && ! source->isFileLoadPending(); }));
        // A failed load leaves the loaded file empty, but the saved file still names the choice,
        // so it is not lost from the copy.
        EXPECT_EQ (copy->getLoadedFile(), c.loads ? file : juce::File());
        EXPECT_EQ (copy->getSavedFile(), file);
    }
}

// Grid order runs by path, then lane, then slot. The blocks are added in another order, so a list
// kept in order of creation would fail.
TEST (RigGrid, LookupsFollowGridOrder)
{
    rig::Rig rig;
    auto* b = rig.addBlock ({ 1, 0, 0 }, "test_plain");
    auto* a = rig.addBlock ({ 0, 1, 7 }, "test_plain");
    auto* c = rig.addBlock ({ 1, 1, 0 }, "test_plain");
    auto* first = rig.addBlock ({ 0, 0, 5 }, "test_plain");
    EXPECT_EQ (rig.allBlocks(), (std::vector<rig::Block*> { first, a, b, c }));

    c->setUid (a->uid()); // duplicates: the first in grid order wins
    EXPECT_EQ (rig.findBlock (a->uid()), a);
    // A negative uid stands for no block, so the lookup finds nothing even though a block now
    // carries -1.
    a->setUid (-1);
    EXPECT_EQ (rig.findBlock (-1), nullptr);
    EXPECT_EQ (rig.cellOf (b), (Cell { 1, 0, 0 }));
    EXPECT_EQ (rig.cellOf (nullptr), Cell {});
}

// The region covers the lane 1 blocks and its end is exclusive: a block in slot 3 alone gives 3 to
// 4. A split or merge of -1 is automatic. A fixed one can widen the region but not cut into it, so
// with blocks in 2 and 5 a merge at 4 gives way to 6.
TEST (RigGrid, ParallelRegion)
{
    struct Case
    {
        const char* name;
        std::vector<int> laneOneSlots;
        int split, merge, start, end;
    };
    const Case cases[] = {
        { "automatic around slot 3", { 3 }, -1, -1, 3, 4 },
        { "fixed boundaries widen", { 3 }, 1, 6, 1, 6 },
        { "split behind the blocks is ignored", { 3 }, 5, -1, 3, 4 },
        { "merge inside the blocks is ignored", { 2, 5 }, -1, 4, 2, 6 },
        { "merge past the grid is cut", { 6 }, -1, 12, 6, 8 },
        { "lane 1 empty", {}, 2, 5, -1, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::Rig rig;
        for (int s : c.laneOneSlots)
            rig.addBlock ({ 1, 1, s }, "test_plain");
        rig.setSplitAndMerge (1, c.split, c.merge);
        // 99 is no possible result, so an output that is left unwritten is noticed, also for the
        // empty lane, which must give -1 for both.
        int start = 99, end = 99;
        rig.getParallelRegion (1, start, end);
        EXPECT_EQ (start, c.start);
        EXPECT_EQ (end, c.end);
    }
}

TEST (RigGrid, SceneNamesAndFootswitchBlocks)
{
    rig::Rig rig;
    // A scene index outside the range is ignored when written and reads back as an empty name.
    rig.setSceneName (7, "Beyond");
    EXPECT_EQ (rig.customSceneName (7), "");
    EXPECT_EQ (rig.customSceneName (-2), "");
    rig.setSceneName (2, "Solo");
    EXPECT_EQ (rig.customSceneName (2), "Solo");
    EXPECT_EQ (rig.customSceneName (1), "") << "a scene without a name is shown by its letter";

    for (int s = 0; s < 5; ++s)
        rig.addBlock ({ 0, 0, s }, "test_plain");
    // The five blocks have uids 1 to 5, so 9 finds nothing and is skipped. The rest come back in
    // the order of the list, 4 before 2, and not in grid order.
    rig.setFootswitchFunctions (4, { 4, 9, 2 }, {});
    const auto blocks = rig.footswitchBlocks (4);
    ASSERT_EQ (blocks.size(), 2u);
    EXPECT_EQ (blocks[0]->uid(), 4);
    EXPECT_EQ (blocks[1]->uid(), 2);
    EXPECT_TRUE (rig.footswitchBlocks (12).empty());
    EXPECT_TRUE (rig.footswitchBlocks (-1).empty());
}

//======================================================================================================
TEST (RigFootswitch, AssignAppendsOnceAndNegativeUidClears)
{
    CountingRig rig;
    rig.assignFootswitch (3, 7);
    rig.assignFootswitch (3, 7);
    EXPECT_EQ (rig.footswitch (3).uids, std::vector<int> { 7 });
    // The second call leaves the list as it was but still rebuilds. No block with uid 7 exists
    // either: the assignment is stored without looking for one.
    EXPECT_EQ (rig.rebuilds, 2);
    EXPECT_EQ (rig.footswitchOf (7), 3);

    rig.setFootswitchName (3, "Boost");
    rig.setFootswitchMomentary (3, true);
    rig.setFootswitchColour (3, 0xff36d9e0);
    rig.setFootswitchFunctions (3, rig.footswitch (3).uids, { { 7, "mix", 0, 1 } });
    // A negative uid resets the whole footswitch, with its name, colour, momentary setting and
    // functions, and not just its list of blocks.
    rig.assignFootswitch (3, -1);
    EXPECT_TRUE (rig.footswitch (3).uids.empty());
    EXPECT_TRUE (rig.footswitch (3).functions.empty());
    EXPECT_EQ (rig.footswitch (3).name, "");
    EXPECT_FALSE (rig.footswitch (3).momentary);
    EXPECT_EQ (rig.footswitch (3).colour, 0u);

    const int before = rig.rebuilds;
    for (int bad : { 12, -1 })
    {
        rig.assignFootswitch (bad, 1);
        rig.removeFromFootswitch (bad, 1);
        rig.setFootswitchFunctions (bad, { 1 }, {});
        // There are twelve footswitches but two pedals, so the index just past the end is 12 for
        // the one and 2 for the other.
        rig.assignExpression (bad == 12 ? 2 : -1, 1, "mix", 0, 1);
        rig.removeExpression (bad == 12 ? 2 : -1, 1, "mix");
    }
    EXPECT_EQ (rig.rebuilds, before);
}

TEST (RigFootswitch, RemovingTheLastBlockClearsTheLabelOnlyWhenNothingIsDrivenAnyMore)
{
    rig::Rig rig;
    auto* switched = rig.addBlock ({ 0, 0, 0 }, "test_plain");
    auto* driven = rig.addBlock ({ 0, 0, 1 }, "test_plain");
    rig.setFootswitchFunctions (0, { switched->uid() }, { { driven->uid(), "mix", 0, 100 } });
    rig.setFootswitchName (0, "Lead");

    // The block list is now empty, but a function still drives the other block, so the footswitch
    // is in use and keeps its name.
    rig.removeFromFootswitch (0, switched->uid());
    EXPECT_EQ (rig.footswitch (0).name, "Lead");

    rig.assignFootswitch (0, switched->uid());
    rig.removeBlock ({ 0, 0, 1 });
    rig.setFootswitchFunctions (0, rig.footswitch (0).uids, { { 99, "mix", 0, 1 } }); // names a block that is gone
    // Only a function for uid 99 remains, and no block has that uid. It does not count as driving
    // anything, so the name goes, while the entry itself stays in the list.
    rig.removeFromFootswitch (0, switched->uid());
    EXPECT_EQ (rig.footswitch (0).name, "");
    EXPECT_EQ (rig.footswitch (0).functions.size(), 1u);
}

TEST (RigFootswitch, FootswitchOfIgnoresActions)
{
    rig::Rig rig;
    // A uid given twice is stored as given here, whereas assignFootswitch adds it once. Uid 5
    // appears only in a function, which footswitchOf does not search.
    rig.setFootswitchFunctions (1, { 4, 4 }, { { 5, "", 0, 1 } });
    EXPECT_EQ (rig.footswitch (1).uids, (std::vector<int> { 4, 4 }));
    EXPECT_EQ (rig.footswitchOf (5), -1);
    EXPECT_EQ (rig.footswitchOf (4), 1);
}

TEST (RigExpression, AssignUpdatesInPlaceAndNegativeUidClearsOnePedal)
{
    rig::Rig rig;
    rig.assignExpression (0, 3, "mix", 0.2f, 0.8f);
    // Pedal, uid and parameter together identify an assignment. The same three overwrite the range
    // where it stands, from 0.2..0.8 to 0..1, and another parameter of the same block adds an
    // entry. A range may run downwards, as 1 to 0 does for time.
    rig.assignExpression (0, 3, "mix", 0.0f, 1.0f);
    rig.assignExpression (0, 3, "time", 1.0f, 0.0f);
    ASSERT_EQ (rig.expressionAssigns (0).size(), 2u);
    EXPECT_EQ (rig.expressionAssigns (0)[0], (rig::ExpressionAssign { 3, "mix", 0.0f, 1.0f }));
    EXPECT_EQ (rig.expressionAssigns (0)[1], (rig::ExpressionAssign { 3, "time", 1.0f, 0.0f }));

    rig.assignExpression (1, 3, "mix", 0, 1);
    rig.assignExpression (1, -1, "", 0, 0);
    EXPECT_TRUE (rig.expressionAssigns (1).empty());
    EXPECT_EQ (rig.expressionAssigns (0).size(), 2u);

    rig.removeExpression (0, 3, "mix");
    ASSERT_EQ (rig.expressionAssigns (0).size(), 1u);
    EXPECT_EQ (rig.expressionAssigns (0)[0].param, "time");
}

TEST (RigGrid, ClearEmptiesTheGridAndRestoresEverySetting)
{
    CountingRig rig;
    auto* block = rig.addBlock ({ 0, 0, 0 }, "test_plain");
    ASSERT_NE (block, nullptr);
    rig.assignFootswitch (0, block->uid());
    rig.assignExpression (0, block->uid(), "mix", 0.0f, 1.0f);
    rig.setSceneName (2, "Solo");
    // The settings are moved away from the values expected after the clear, so each check shows a
    // reset and not a value that was never touched.
    rig.pathMix (1).crossover.set (2000.0f);
    rig.ioSettings().gateOn.set (true);
    rig.ioSettings().outWidth.set (150.0f);
    rig.ioSettings().outMonoListen.set (true);
    rig.setScene (3);
    const int rebuildsBefore = rig.rebuilds;

    rig.clear ("Novo preset");

    // Blocks, assignments, names, mix settings and scene are all reset within a single rebuild.
    EXPECT_EQ (rig.rebuilds, rebuildsBefore + 1);
    EXPECT_EQ (rig.blockAt ({ 0, 0, 0 }), nullptr);
    EXPECT_TRUE (rig.footswitch (0).uids.empty());
    EXPECT_TRUE (rig.expressionAssigns (0).empty());
    EXPECT_TRUE (rig.customSceneName (2).isEmpty());
    EXPECT_EQ (rig.pathMix (1).crossover.get(), 500.0f);
    EXPECT_FALSE (rig.ioSettings().gateOn.get());
    EXPECT_EQ (rig.ioSettings().outWidth.get(), 100.0f);
    EXPECT_FALSE (rig.ioSettings().outMonoListen.get());
    EXPECT_EQ (rig.currentScene(), 0);
    EXPECT_EQ (rig.getName(), "Novo preset");
}
