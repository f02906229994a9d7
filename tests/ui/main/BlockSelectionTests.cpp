/*
 * Checks the rules that decide where a picked block goes, what happens to the block already there,
 * and which cell, marks and file folder the interface starts from. The functions under test are
 * free functions working on a rig, so each case builds a fresh rig, fills it and compares the
 * result. A cell is written as path, lane, slot, with lane 0 as the main lane and lane 1 as lane
 * B. A default-built cell means no cell, both as a selection and as an answer.
 */
#include "rig/model/BlockRegistry.h"
#include "services/files/UserRoot.h"
#include "ui/main/BlockSelection.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
/** The first catalogue type of the category that takes no file. */
juce::String typeOf (rig::Category category)
{
    // Registry order decides which type is returned; a category with nothing but file types yields
    // an empty id.
    for (const auto& type : rig::BlockRegistry::all())
        if (type.category == category && type.fileWildcard.isEmpty())
            return type.id;
    return {};
}

/** A type whose first parameter reaches at least 2, so that model 2 is a value of its own. */
const rig::BlockType& typeWithThreeModels()
{
    // The emptiness test must come before front(). The limit of 1000 keeps the maximum below the
    // 9999 that the model test passes as too high.
    for (const auto& type : rig::BlockRegistry::all())
        if (type.fileWildcard.isEmpty() && ! type.params.empty() && type.params.front().min <= 0.0f
            && type.params.front().max >= 2.0f && type.params.front().max < 1000.0f)
            return type;
    // Throwing makes the calling test fail instead of running on without a usable type.
    throw std::runtime_error ("no such type");
}

rig::Block* at (rig::Rig& rig, rig::Cell cell) { return rig.blockAt (cell); }

void fillMainLane (rig::Rig& rig, int path)
{
    // Lane 1 of the path stays empty, which lets a case show that lane B is not offered by itself.
    for (int slot = 0; slot < rig::Rig::numSlots; ++slot)
        rig.addBlock ({ path, 0, slot }, "dly_digital");
}

TEST (BlockSelection, PickTargetIsTheSelectionElseTheFirstFreeMainLaneSlot)
{
    struct Case
    {
        const char* name;
        std::function<void (rig::Rig&)> fill;
        rig::Cell selected, expected;
    };
    // Without a valid selection the search goes through lane 0 of path 0, then lane 0 of path 1,
    // and gives up with no cell. Lane 2 does not exist, so the last case falls back to that search
    // and finds the first slot. A valid selection is returned as it is, even in lane B.
    const Case cases[] = {
        { "slots 0 and 1 taken", [] (rig::Rig& r) { r.addBlock ({ 0, 0, 0 }, "nam"); r.addBlock ({ 0, 0, 1 }, "ir"); }, {}, { 0, 0, 2 } },
        { "path 0 full", [] (rig::Rig& r) { fillMainLane (r, 0); }, {}, { 1, 0, 0 } },
        { "both main lanes full, lane B free", [] (rig::Rig& r) { fillMainLane (r, 0); fillMainLane (r, 1); }, {}, {} },
        { "a selected cell, even a taken one", [] (rig::Rig& r) { fillMainLane (r, 0); fillMainLane (r, 1); }, { 1, 1, 7 }, { 1, 1, 7 } },
        { "a selection out of range", [] (rig::Rig&) {}, { 0, 2, 0 }, { 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::Rig rig;
        c.fill (rig);
        EXPECT_EQ (ui::pickTarget (rig, c.selected), c.expected);
    }
}

TEST (BlockSelection, PlacingKeepsReplacesOrAddsTheBlock)
{
    rig::Rig rig;
    auto* capture = rig.addBlock ({ 0, 0, 0 }, "nam");
    // Read before the replacement below, so that the later comparison does not go through the old
    // block's pointer.
    const int uid = capture->uid();

    // The same type stays: a capture picked into a capture only loads the file.
    EXPECT_EQ (ui::placeBlock (rig, { 0, 0, 0 }, "nam", -1, {}), capture);
    // Comparing pointers shows that the block itself was kept, not exchanged for an equal one.
    EXPECT_EQ (at (rig, { 0, 0, 0 }), capture);

    // Another type replaces it in place, with the old uid.
    auto* cabinet = ui::placeBlock (rig, { 0, 0, 0 }, "ir", -1, {});
    ASSERT_NE (cabinet, nullptr);
    EXPECT_EQ (cabinet->type().id, "ir");
    EXPECT_EQ (cabinet->uid(), uid);

    // An empty cell gets a new block; an unknown type or a bad cell gets nothing.
    EXPECT_NE (ui::placeBlock (rig, { 1, 1, 4 }, "dly_digital", -1, {}), nullptr);
    EXPECT_EQ (ui::placeBlock (rig, { 1, 0, 5 }, "no_such_type", -1, {}), nullptr);
    // A refused type must leave the cell as it was, here empty.
    EXPECT_EQ (at (rig, { 1, 0, 5 }), nullptr);
    EXPECT_EQ (ui::placeBlock (rig, {}, "dly_digital", -1, {}), nullptr);
}

TEST (BlockSelection, ModelChoiceIsStoredInEverySceneWithinItsRange)
{
    const auto& type = typeWithThreeModels();
    const float maximum = type.params.front().max;
    struct Case
    {
        const char* name;
        int model;
        float stored;
    };
    // 2 lies within the range and is stored unchanged; 9999 is above it and is brought down to the
    // parameter's maximum.
    const Case cases[] = { { "the third model", 2, 2.0f }, { "a model above the maximum", 9999, maximum } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::Rig rig;
        // With scene 3 current, a choice written to the current scene alone would leave the others
        // at their old value and fail the loop below.
        rig.setScene (3);
        auto* block = ui::placeBlock (rig, { 0, 0, 0 }, type.id, c.model, {});
        ASSERT_NE (block, nullptr);
        for (int s = 0; s < rig::Rig::numScenes; ++s)
            EXPECT_EQ (block->sceneValue (s, 0), c.stored) << "scene " << s;
        EXPECT_EQ (block->value (0), c.stored);
    }
}

TEST (BlockSelection, DefaultCellPrefersAmplifiersOfTheMainLanes)
{
    const auto drive = typeOf (rig::Category::overdrive);
    const auto amp = typeOf (rig::Category::amplifiers);
    const auto reverb = typeOf (rig::Category::reverb);
    struct Case
    {
        const char* name;
        std::vector<std::pair<rig::Cell, juce::String>> blocks;
        rig::Cell expected;
    };
    // An amplifier wins over an earlier position, and "nam" counts as one. In the third case the
    // block on path 1 is added first, yet path 0 wins: first means by place in the rig, not by
    // order of adding.
    const Case cases[] = {
        { "a capture on path 1 beats a drive on path 0", { { { 0, 0, 0 }, drive }, { { 1, 0, 3 }, "nam" } }, { 1, 0, 3 } },
        { "a lane-B amplifier of path 0 beats path 1's blocks", { { { 0, 1, 5 }, amp }, { { 1, 0, 0 }, reverb } }, { 0, 1, 5 } },
        { "no amplifier: the first block", { { { 1, 1, 2 }, reverb }, { { 0, 1, 6 }, drive } }, { 0, 1, 6 } },
        { "an empty rig", {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::Rig rig;
        // A block that was not added would turn the case into a different rig, so the test stops
        // there.
        for (const auto& [cell, typeId] : c.blocks)
            ASSERT_NE (rig.addBlock (cell, typeId), nullptr);
        EXPECT_EQ (ui::defaultCell (rig), c.expected);
    }
}

TEST (BlockSelection, MarksAndFileChooserFollowTheLoadedFile)
{
    rig::Rig rig;
    auto* capture = rig.addBlock ({ 0, 0, 0 }, "nam");
    auto* cabinet = rig.addBlock ({ 0, 0, 1 }, "ir");

    EXPECT_EQ (ui::marksOf (*capture), (ui::BrowserMarks { "nam", {}, -1 }));
    auto choice = ui::blockFileChoice (*capture);
    EXPECT_EQ (choice.title, ui::tr ("Escolha uma captura NAM (.nam)"));
    EXPECT_EQ (choice.folder, services::userRoot().getChildFile ("Capturas"));
    EXPECT_EQ (choice.wildcard, capture->type().fileWildcard);

    // The path serves as text here: its full name and its parent folder are what the checks
    // compare.
    const auto loaded = juce::File ("/some/where/Plexi.nam");
    capture->setLoadedFile (loaded);
    EXPECT_EQ (ui::marksOf (*capture).file, loaded.getFullPathName());
    EXPECT_EQ (ui::blockFileChoice (*capture).folder, loaded.getParentDirectory());

    // The cabinet still has no file, so its chooser starts in its own default folder, whatever the
    // capture has loaded.
    choice = ui::blockFileChoice (*cabinet);
    EXPECT_EQ (choice.title, ui::tr ("Escolha um IR de caixa"));
    EXPECT_EQ (choice.folder, services::userRoot().getChildFile ("IRs"));
}
} // namespace
