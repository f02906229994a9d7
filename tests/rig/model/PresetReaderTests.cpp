/*
 * Checks how preset JSON is turned into the state of a rig: blocks and their scene values, uids,
 * assignments, gate and output settings, and file loads. Each test builds a preset, hands it to
 * readPreset and then looks at the rig; the report that comes back holds the warnings, and its
 * text is empty when there is nothing to tell. A file named by a block is loaded later, so the
 * tests that expect one run the message loop until onStatus has been called. The last test closes
 * the circle by writing a rig, reading it into another and writing that one again.
 */
#include "rig/model/PresetReader.h"
#include "rig/model/PresetWriter.h"
#include "tests/rig/model/BypassFade.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/rig/model/PlayingSnapshot.h"
#include "tests/rig/model/RigHarness.h"
#include "tests/rig/model/RigProbe.h"
#include "tests/rig/model/TestCatalogue.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// A text that does not parse marks the test as failed but does not stop it, so the message shows
// the JSON at fault before later checks fail because of it.
juce::var parse (const juce::String& json)
{
    juce::var result;
    const auto parsed = juce::JSON::parse (json, result);
    EXPECT_TRUE (parsed.wasOk()) << parsed.getErrorMessage() << " in " << json;
    return result;
}

/** A preset with one path whose blocks are the given JSON entries. */
juce::var withBlocks (const juce::String& blocks, const juce::String& extra = {})
{
    // The extra text lands right after the paths array, inside the root object, so it has to start
    // with a comma.
    return parse ("{\"paths\": [{\"blocks\": [" + blocks + "]}]" + extra + "}");
}

// Null when the cell is empty, which several tests rely on.
rig::Block* at (rig::Rig& rig, int path, int lane, int slot) { return rig.blockAt ({ path, lane, slot }); }

// Looks the parameter up by id, so the checks do not depend on the order of a type's parameters.
// The block must not be null.
float sceneValue (rig::Block* block, int scene, const char* id)
{
    return block->sceneValue (scene, block->type().paramIndex (id));
}
} // namespace

TEST (PresetReader, RejectsWhatIsNotAPresetAndChangesNothing)
{
    rig::Rig rig;
    rig.setName ("Mine");
    rig.addBlock ({ 0, 0, 0 }, "test_plain");
    rig.assignFootswitch (0, 1);
    // A number, a list, an object without "paths" and a void value. All four must be turned down
    // before the rig is touched: the name, block and footswitch set above have to be there after
    // every round.
    for (const auto& preset : { juce::var (5), parse ("[1, 2]"), parse ("{\"name\": \"x\"}"), juce::var() })
    {
        EXPECT_EQ (rig::readPreset (rig, preset).portuguese(), "Preset invalido.");
        EXPECT_EQ (rig.getName(), "Mine");
        EXPECT_NE (at (rig, 0, 0, 0), nullptr);
        EXPECT_EQ (rig.footswitch (0).uids, std::vector<int> { 1 });
    }
}

TEST (PresetReader, EmptyPathsGiveAnEmptyDefaultRig)
{
    // Puts the rig out of its default state in many places first, so that the checks below show
    // what reading resets and not merely what a new rig starts with.
    rig::Rig rig;
    rig.addBlock ({ 1, 1, 1 }, "test_plain");
    rig.ioSettings().gateOn.set (true);
    rig.ioSettings().outWidth.set (50.0f);
    rig.setScene (3);
    rig.assignExpression (0, 1, "mix", 0, 1);
    rig.setFootswitchColour (2, 5);
    rig.setSceneName (1, "Solo");
    rig.setSplitAndMerge (1, 2, 5);
    rig.pathMix (1).levelA.set (-6.0f);

    // An empty list of paths is a valid preset, unlike a missing "paths" key, so it replaces what
    // the rig held.
    EXPECT_EQ (rig::readPreset (rig, parse ("{\"paths\": []}")).portuguese(), "");
    // A path the preset has no entry for keeps its split, merge and mix.
    EXPECT_EQ (rig.splitSlot (1), 2);
    EXPECT_EQ (rig.mergeSlot (1), 5);
    EXPECT_EQ (rig.pathMix (1).levelA.get(), -6.0f);
    EXPECT_TRUE (rig.allBlocks().empty());
    EXPECT_EQ (rig.getName(), "Preset");
    EXPECT_FALSE (rig.ioSettings().gateOn.get());
    EXPECT_EQ (rig.ioSettings().gateThreshold.get(), -60.0f);
    EXPECT_EQ (rig.ioSettings().gateRelease.get(), 100.0f);
    EXPECT_EQ (rig.ioSettings().gateRange.get(), -80.0f);
    EXPECT_EQ (rig.ioSettings().outRouteL.get(), 0);
    EXPECT_EQ (rig.ioSettings().outRouteR.get(), 1);
    EXPECT_EQ (rig.ioSettings().outWidth.get(), 100.0f);
    EXPECT_EQ (rig.currentScene(), 0);
    EXPECT_TRUE (rig.expressionAssigns (0).empty());
    EXPECT_EQ (rig.footswitch (2).colour, 0u);
    EXPECT_EQ (rig.customSceneName (1), "");
    // The counter starts again at 1, although the block added above had already used a uid.
    EXPECT_EQ (rig::RigProbe { rig }.nextBlockUid(), 1);
    // The playing snapshot has to follow too, or the removed block would still be heard.
    EXPECT_EQ (testcat::playingSnapshot (rig).blocks().size(), 0u);
}

TEST (PresetReader, SnapshotPicksTheLiveScene)
{
    struct Case
    {
        int snapshot, scene;
    };
    // A scene outside 0 to 5 goes to the nearest one: 9 gives 5 and -3 gives 0.
    for (const auto c : { Case { 9, 5 }, Case { -3, 0 }, Case { 2, 2 } })
    {
        SCOPED_TRACE (c.snapshot);
        rig::Rig rig;
        // The gain of scene n is n / 2, so the value read back tells which scene is live. For
        // scene 2 it is 1, and the block is off there.
        rig::readPreset (rig, withBlocks ("{\"type\": \"test_gain\", \"on\": [true, false, false, true, true, false],"
                                  " \"params\": {\"gain\": [0, 0.5, 1, 1.5, 2, 2.5]}}",
                                  ", \"snapshot\": " + juce::String (c.snapshot)));
        EXPECT_EQ (rig.currentScene(), c.scene);
        auto* block = at (rig, 0, 0, 0);
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (block->value (0), 0.5f * c.scene);
        EXPECT_EQ (block->isOn(), c.scene == 0 || c.scene == 3 || c.scene == 4);
        // The fade already stands at its end although no audio has run, so a block that is off in
        // the live scene does not fade out after loading.
        EXPECT_EQ (rig::bypassFadeOf (*block), block->isOn() ? 1.0f : 0.0f);
        EXPECT_EQ (block->sceneIndex(), c.scene);
    }
}

TEST (PresetReader, ShortListsRepeatTheirFirstElementAndValuesAreClamped)
{
    rig::Rig rig;
    // Scenes past the end of a list take its first element, not its last: gain [2, 3.5] gives 3.5
    // in scene 1 and 2 in scenes 2 to 5. Values are held to the parameter's range, so bright 1.5
    // becomes 1 and mix -20 and 500 become 0 and 100. A parameter the type does not have brings no
    // warning.
    EXPECT_EQ (rig::readPreset (rig, withBlocks ("{\"type\": \"test_gain\", \"on\": [false, true],"
                                         " \"params\": {\"gain\": [2, 3.5], \"bright\": [1.5], \"mix\": [-20, 500],"
                                         " \"nonsense\": [1], \"mode\": []}}")).portuguese(),
               "");
    auto* block = at (rig, 0, 0, 0);
    ASSERT_NE (block, nullptr);
    const bool on[] = { false, true, false, false, false, false };
    const float gain[] = { 2, 3.5f, 2, 2, 2, 2 };
    for (int s = 0; s < 6; ++s)
    {
        SCOPED_TRACE (s);
        EXPECT_EQ (block->isOnInScene (s), on[s]);
        EXPECT_EQ (sceneValue (block, s, "gain"), gain[s]);
        EXPECT_EQ (sceneValue (block, s, "bright"), 1.0f);
        EXPECT_EQ (sceneValue (block, s, "mix"), s == 1 ? 100.0f : 0.0f);
        EXPECT_EQ (sceneValue (block, s, "freq"), 1000.0f); // missing: the default
        EXPECT_EQ (sceneValue (block, s, "mode"), 0.0f);     // an empty list is ignored
    }
}

TEST (PresetReader, BadCellsAndTakenCellsAreSkippedSilently)
{
    rig::Rig rig;
    // A missing row or column counts as 0. The second entry wants the cell the first has taken and
    // loses it; the other three lie outside rows 0 to 1 or columns 0 to 7. Only the first block is
    // left, and the report stays empty.
    const auto warnings = rig::readPreset (rig, withBlocks ("{\"type\": \"test_plain\", \"row\": 1, \"col\": 2, \"uid\": 4},"
                                                    "{\"type\": \"test_gain\", \"row\": 1, \"col\": 2},"
                                                    "{\"type\": \"test_gain\", \"row\": 2},"
                                                    "{\"type\": \"test_gain\", \"col\": 8},"
                                                    "{\"type\": \"test_gain\", \"col\": -1}")).portuguese();
    EXPECT_EQ (warnings, "");
    EXPECT_EQ (rig.allBlocks().size(), 1u);
    EXPECT_EQ (at (rig, 0, 1, 2)->type().id, "test_plain");
}

TEST (PresetReader, KeptUidsRaiseTheCounter)
{
    rig::Rig rig;
    // The higher uid comes first, so this also shows that reading a lower one afterwards does not
    // bring the counter back down.
    rig::readPreset (rig, withBlocks ("{\"type\": \"test_plain\", \"uid\": 5}, {\"type\": \"test_plain\", \"col\": 1, \"uid\": 3}"));
    EXPECT_EQ (at (rig, 0, 0, 0)->uid(), 5);
    EXPECT_EQ (at (rig, 0, 0, 1)->uid(), 3);
    // The new uid must lie above 5, the highest one kept. It is 7 and not 6: the counter may skip
    // numbers, so uids need not be consecutive.
    EXPECT_EQ (rig.addBlock ({ 1, 0, 0 }, "test_plain")->uid(), 7);
}

// Blocks always end up with distinct uids, and every footswitch, pedal and footswitch function still drives
// the block it named in the file (or nothing, when it named no block).
TEST (PresetReader, UidsStayDistinctAndAssignmentsKeepTheirBlocks)
{
    struct Case
    {
        const char* name;
        // Kept as text and pasted into the JSON as it stands, because some of the numbers, such as
        // 1e300, fit no int.
        std::vector<const char*> blockUids; // one block per slot of path 0; nullptr: no "uid" key
        const char* assignments;
        std::vector<int> expectedUids;
        std::vector<std::vector<int>> footswitchSlots; // the slots each footswitch drives afterwards
        int functionSlot, pedalSlot;                 // the slot footswitch 0's function and pedal 0 drive; -1: none
        int expectedNextUid;
    };
    // Uids from 0 to 2^30 are kept; negative, larger and repeated ones are replaced by fresh ones.
    // In the first case 0 and 1 stay and 2147483648 is replaced. Footswitch 0 names 5, which no
    // block has, so the fresh uid is 6 and the counter ends at 7. The 1073741825 on footswitch 1
    // is 2^30 + 1, beyond the limit, and does not raise the counter. Footswitch 2 names 2147483648
    // and must follow that block to its new uid.
    const Case cases[] = {
        { "uid 0 is kept; a fresh uid goes above the orphans named",
          { "0", "1", "2147483648" },
          R"("footswitch": [[5], [1073741825], [2147483648], [0, 1]],
             "footswitchFunctions": [[{"uid": 2147483648}]], "expression": [[{"uid": 1, "param": "mix"}]])",
          { 0, 1, 6 }, { {}, {}, { 2 }, { 0, 1 } }, 2, 1, 7 },
        { "a repeated uid stays with its first block; a missing one is fresh",
          { "3", "3", nullptr, "1" },
          R"("footswitch": [[3], [1]], "expression": [[{"uid": 3, "param": "mix"}]])",
          { 3, 7, 8, 1 }, { { 0 }, { 3 } }, -1, 0, 9 },
        { "numbers no counter reaches move with their blocks",
          { "-5", "2147483647", "1e300", "1073741824" },
          R"("footswitch": [[-5], [1073741824]], "footswitchFunctions": [[{"uid": 1e300}]],
             "expression": [[{"uid": 2147483647, "param": "mix"}]])",
          { (1 << 30) + 1, (1 << 30) + 2, (1 << 30) + 3, 1 << 30 }, { { 0 }, { 3 } }, 2, 1, (1 << 30) + 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray entries;
        for (size_t slot = 0; slot < c.blockUids.size(); ++slot)
            entries.add ("{\"type\": \"test_gain\", \"col\": " + juce::String ((int) slot)
                         + (c.blockUids[slot] != nullptr ? juce::String (", \"uid\": ") + c.blockUids[slot] : juce::String())
                         + "}");
        rig::Rig rig;
        rig::readPreset (rig, withBlocks (entries.joinIntoString (","), juce::String (", ") + c.assignments));

        std::vector<int> uids;
        for (size_t slot = 0; slot < c.blockUids.size(); ++slot)
            uids.push_back (at (rig, 0, 0, (int) slot)->uid());
        // Blocks are looked up by slot, so a uid given to the wrong block shows here even when the
        // set of uids is right.
        EXPECT_EQ (uids, c.expectedUids);
        EXPECT_EQ (rig::RigProbe { rig }.nextBlockUid(), c.expectedNextUid);

        for (size_t f = 0; f < c.footswitchSlots.size(); ++f)
        {
            // Compares the blocks themselves and not their uids, since uids may have changed on
            // loading. The order within a footswitch counts as well.
            std::vector<rig::Block*> expected;
            for (const int slot : c.footswitchSlots[f])
                expected.push_back (at (rig, 0, 0, slot));
            EXPECT_EQ (rig.footswitchBlocks ((int) f), expected) << "footswitch " << f;
        }
        // Follows the first entry of a list to its block. An empty list gives null, which is what
        // a slot of -1 in the table expects.
        const auto driven = [&] (const auto& list) {
            return list.empty() ? nullptr : rig.findBlock (list.front().uid);
        };
        EXPECT_EQ (driven (rig.footswitch (0).functions), c.functionSlot < 0 ? nullptr : at (rig, 0, 0, c.functionSlot));
        EXPECT_EQ (driven (rig.expressionAssigns (0)), c.pedalSlot < 0 ? nullptr : at (rig, 0, 0, c.pedalSlot));
    }
}

TEST (PresetReader, AssignmentsOfMissingBlocksAreNeverInheritedByNewOnes)
{
    rig::Rig rig;
    // Uids 9, 12 and 15 belong to no block but could be given to one later. 1073741825 and
    // 4000000000 are above the limit of 2^30, so their entries are dropped.
    rig::readPreset (rig, withBlocks ("{\"type\": \"test_plain\", \"uid\": 2}",
                              ", \"footswitch\": [[2, 9], [1073741825]],"
                              " \"footswitchFunctions\": [[], [{\"uid\": 12, \"param\": \"mix\"}]],"
                              " \"expression\": [[{\"uid\": 15, \"param\": \"mix\"}, {\"uid\": 4000000000, \"param\": \"mix\"}]]"));
    EXPECT_EQ (rig.footswitch (0).uids, (std::vector<int> { 2, 9 }));
    EXPECT_TRUE (rig.footswitch (1).uids.empty()); // no block can have that uid
    ASSERT_EQ (rig.expressionAssigns (0).size(), 1u);
    auto* added = rig.addBlock ({ 1, 0, 0 }, "test_plain");
    // One above 15, the highest uid still named. Had the counter gone on from the only block, uid
    // 2, later blocks would in time reach 9 and be switched by footswitch 0.
    EXPECT_EQ (added->uid(), 16);
    EXPECT_EQ (rig.footswitchOf (added->uid()), -1);
}

TEST (PresetReader, OldDelayBecomesACurrentTypeByItsSubtype)
{
    struct Case
    {
        int subtype;
        const char* type;
        // Below 0 means the case does not check them.
        float filter, grit;
    };
    // The cases differ only in the subtype, so the type and the differing filter and grit values
    // of the two digital delays come from it alone.
    for (const auto c : { Case { 1, "dly_digital", 50, 20 }, Case { 7, "dly_digital", 0, 0 }, Case { 2, "dly_pingpong", -1, -1 } })
    {
        SCOPED_TRACE (c.subtype);
        rig::Rig rig;
        // The old "feedback" arrives as "repeats" and is held to its range, so 250 becomes 100.
        // Time keeps its name and its list for each scene. The uid, column and on states must
        // survive the change of type.
        const auto warnings = rig::readPreset (rig, withBlocks ("{\"type\": \"delay\", \"uid\": 6, \"col\": 2, \"on\": [false],"
                                                        " \"params\": {\"type\": [" + juce::String (c.subtype) + "],"
                                                        " \"time\": [700, 800], \"feedback\": [250], \"mix\": \"loud\", \"tone\": [3]}}")).portuguese();
        EXPECT_EQ (warnings, "");
        auto* block = at (rig, 0, 0, 2);
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (block->type().id, c.type);
        EXPECT_EQ (block->uid(), 6);
        EXPECT_FALSE (block->isOnInScene (4));
        for (int s = 0; s < 6; ++s)
        {
            EXPECT_EQ (sceneValue (block, s, "time"), s == 1 ? 800.0f : 700.0f);
            EXPECT_EQ (sceneValue (block, s, "repeats"), 100.0f);
            EXPECT_EQ (sceneValue (block, s, "mix"), 30.0f); // not a list: the default
            if (c.filter >= 0)
            {
                EXPECT_EQ (sceneValue (block, s, "filter"), c.filter);
                EXPECT_EQ (sceneValue (block, s, "grit"), c.grit);
            }
        }
    }
}

TEST (PresetReader, OldDrivesAndTremolosTakeTheirFixedValues)
{
    struct Case
    {
        const char* oldType;
        int subtype;
        const char* type;
        // Values the new type must end up with. Except for "rate", which the preset gives, they
        // follow from the old subtype: drive 9 and 3 differ in g2, and tremolo 1 sets spread and
        // canais though the preset names neither.
        std::vector<std::pair<const char*, float>> values;
    };
    const Case cases[] = {
        { "drive", 9, "od_benson", { { "g2", 0.0f } } },
        { "drive", 3, "od_kilt10", { { "g2", 1.0f } } },
        { "tremolo", 1, "mod_basictrem", { { "spread", 100.0f }, { "canais", 1.0f }, { "rate", 6.0f } } },
        { "tremolo", 2, "mod_monolith", { { "mode", 1.0f }, { "rate", 6.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.oldType) + " " + juce::String (c.subtype));
        rig::Rig rig;
        rig::readPreset (rig, withBlocks (juce::String ("{\"type\": \"") + c.oldType + "\", \"params\": {\"type\": ["
                                  + juce::String (c.subtype) + "], \"rate\": [6]}}"));
        auto* block = at (rig, 0, 0, 0);
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (block->type().id, c.type);
        // Scene 3 lies past the one-element lists, so this also shows that the values reach the
        // later scenes.
        for (const auto& [id, value] : c.values)
            EXPECT_EQ (sceneValue (block, 3, id), value) << id;
    }
}

TEST (PresetReader, WarningsForRemovedAndUnknownBlocksInReadingOrder)
{
    rig::Rig rig;
    // The old type name is translated before the catalogue is asked, so "comp" is reported as
    // comp_fet. Type names are case-sensitive: "Delay" is not the old "delay" and stays unknown.
    // The gate gives no warning because it becomes the input gate.
    const auto warnings = rig::readPreset (rig, withBlocks ("{\"type\": \"wah\"}, {\"type\": \"xyz\", \"col\": 1},"
                                                    "{\"type\": \"comp\", \"col\": 2}, {\"type\": \"Delay\", \"col\": 3},"
                                                    "{\"type\": \"gate\", \"col\": 4}")).portuguese();
    EXPECT_EQ (warnings, "Efeito removido nesta versao (posicao vazia): Wah\n"
                         "Bloco desconhecido ignorado: xyz\n"
                         "Bloco desconhecido ignorado: comp_fet\n" // this catalogue has no compressor
                         "Bloco desconhecido ignorado: Delay");
    EXPECT_TRUE (rig.allBlocks().empty());
    // Skipped entries use up no uid.
    EXPECT_EQ (rig::RigProbe { rig }.nextBlockUid(), 1);
}

TEST (PresetReader, OldGateSetsTheInputGate)
{
    struct Case
    {
        const char* name;
        juce::String params;
        juce::String on;
        bool gateOn;
        float threshold, release, range;
    };
    // With snapshot 4 the gate reads element 4 of its lists. A list that is too short gives its
    // last element here, not its first as for other blocks: [false, true] turns the gate on. The
    // range is held within -90 to 0, so -120 becomes -90 and 6 becomes 0. Without an "on" list the
    // gate is on.
    const Case cases[] = {
        { "last element past the end", "{\"threshold\": [-50], \"release\": [250], \"range\": [-120]}", "[false, true]", true, -50, 250, -90 },
        { "range above 0", "{\"range\": [6]}", "[true, true, true, true, false, true]", false, -60, 100, 0 },
        { "no params, no on", "", "", true, -60, 100, -80 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::Rig rig;
        juce::String entry = "{\"type\": \"gate\"";
        if (c.params.isNotEmpty())
            entry << ", \"params\": " << c.params;
        if (c.on.isNotEmpty())
            entry << ", \"on\": " << c.on;
        entry << "}";
        // The input section disagrees with the gate block on purpose. The block wins, even where
        // it says nothing: with no threshold of its own the result is the default -60, not -10.
        EXPECT_EQ (rig::readPreset (rig, withBlocks (entry, ", \"snapshot\": 4, \"input\": {\"gate\": false, \"threshold\": -10}")).portuguese(), "");
        EXPECT_EQ (rig.ioSettings().gateOn.get(), c.gateOn);
        EXPECT_EQ (rig.ioSettings().gateThreshold.get(), c.threshold);
        EXPECT_EQ (rig.ioSettings().gateRelease.get(), c.release);
        EXPECT_EQ (rig.ioSettings().gateRange.get(), c.range);
        // The gate turns into settings and leaves its cell empty.
        EXPECT_EQ (at (rig, 0, 0, 0), nullptr);
    }
}

TEST (PresetReader, FileEntriesLoadOnlyAbsoluteRegularFiles)
{
    testcat::TempFolder temp;
    const auto good = temp.file ("Lead.nam");
    const auto fifo = temp.folder.getChildFile ("pipe.nam");
    // A named pipe exists like a file, but opening one to read can wait forever for a writer. It
    // has to be turned down before anything opens it.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const juce::String notFound = "Arquivo nao encontrado: ", notAFile = "Nao e um arquivo comum: ";
    // Relative paths and "~" are not resolved, even though a Lead.nam exists in the folder: they
    // are reported as not found. A folder, a pipe and a device do exist, so they get the other
    // warning.
    const std::pair<juce::String, juce::String> rejected[] = {
        { temp.folder.getFullPathName(), notAFile }, { temp.folder.getChildFile ("missing.nam").getFullPathName(), notFound },
        { "Lead.nam", notFound }, { "./Lead.nam", notFound }, { "~/Lead.nam", notFound }, { fifo.getFullPathName(), notAFile },
        { "/dev/null", notAFile }
    };
    for (const auto& [path, warning] : rejected)
    {
        SCOPED_TRACE (path);
        rig::Rig rig;
        // Adds the quotes and escapes, so the path can go into the JSON as it is.
        const auto escaped = juce::JSON::toString (path);
        EXPECT_EQ (rig::readPreset (rig, withBlocks ("{\"type\": \"test_file\", \"file\": " + escaped + "}")).portuguese(),
                   warning + path);
        // The block itself is kept; only its file is left out.
        ASSERT_NE (at (rig, 0, 0, 0), nullptr);
        EXPECT_FALSE (at (rig, 0, 0, 0)->isFileLoadPending()) << "nothing is loaded";
        EXPECT_EQ (at (rig, 0, 0, 0)->getLoadedFile(), juce::File());
    }

    rig::Rig rig;
    juce::StringArray statuses;
    // Has to be set before reading, so that the report of the load cannot be missed.
    rig.onStatus = [&] (const rig::Report& report) { statuses.add (report.portuguese()); };
    EXPECT_EQ (rig::readPreset (rig, withBlocks ("{\"type\": \"test_file\", \"file\": " + juce::JSON::toString (good.getFullPathName()) + "}")).portuguese(), "");
    // The preset was accepted at once, but the load ends only while the message loop runs. Its
    // empty report means that it went well.
    ASSERT_TRUE (testcat::pumpUntil ([&] { return statuses.size() == 1; }));
    EXPECT_EQ (statuses[0], "");
    EXPECT_EQ (at (rig, 0, 0, 0)->getLoadedFile(), good);
}

TEST (PresetReader, ValuesOfTheWrongKindNeverShowTheirInsidesInNamesOrWarnings)
{
    rig::Rig rig;
    // Lists and objects where text is expected count as absent, so no brackets or braces end up in
    // a name. A plain number is taken as text: 7 becomes the scene name "7".
    const auto warnings = rig::readPreset (rig, withBlocks ("{\"type\": \"test_file\", \"file\": {\"path\": \"/x\"}}",
                                                    ", \"name\": [1], \"scenes\": [{}, 7, \"Solo\"],"
                                                    " \"footswitchNames\": [[\"x\"]], \"footswitchColours\": [{}]")).portuguese();
    EXPECT_EQ (warnings, "") << "an object is no file to look for";
    EXPECT_EQ (rig.getName(), "Preset");
    EXPECT_EQ (rig.customSceneName (0), "");
    EXPECT_EQ (rig.customSceneName (1), "7");
    EXPECT_EQ (rig.customSceneName (2), "Solo");
    EXPECT_EQ (rig.footswitch (0).name, "");
    EXPECT_EQ (rig.footswitch (0).colour, 0u);
}

TEST (PresetReader, FootswitchAndExpressionForms)
{
    rig::Rig rig;
    // A footswitch may be one uid or a list, and a pedal one object or a list. A lone -1 means no
    // block, while negative and repeated uids within a list are kept. 7.9 is cut to 7 and the text
    // "8" is read as 8.
    rig::readPreset (rig, parse (R"({"paths": [], "footswitch": [3, [4, 5], -1, [-2, 4, 4], 7.9, "8"],
        "expression": [{"uid": 2, "param": "mix"}, [{"param": "mix"}, {"uid": -1}, {"uid": 3, "param": "time", "min": 0.8, "max": 0.2}], [{"uid": 9}]],
        "footswitchFunctions": [[{"param": "mix", "on": 1}], "nope", [], [{"uid": 4, "off": 0.5}]],
        "footswitchMomentary": [true, 0, 1],
        "footswitchColours": ["ff36d9e0", "FF36D9E0", "#ff36d9e0", "zz", "1ff36d9e0", 255],
        "footswitchNames": ["A", 7], "scenes": ["Verse", "", "Solo", "x", "y", "z", "beyond"]})"));
    const std::vector<int> uids[] = { { 3 }, { 4, 5 }, {}, { -2, 4, 4 }, { 7 }, { 8 } };
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ (rig.footswitch (f).uids, uids[f]) << f;

    ASSERT_EQ (rig.expressionAssigns (0).size(), 1u);
    // The range defaults to 0 to 1 when the preset gives none.
    EXPECT_EQ (rig.expressionAssigns (0)[0], (rig::ExpressionAssign { 2, "mix", 0.0f, 1.0f }));
    ASSERT_EQ (rig.expressionAssigns (1).size(), 1u);
    // Two entries are dropped, the one without a uid and the one with -1. A minimum above the
    // maximum is kept in that order, so the pedal works in reverse.
    EXPECT_EQ (rig.expressionAssigns (1)[0], (rig::ExpressionAssign { 3, "time", 0.8f, 0.2f }));

    ASSERT_EQ (rig.footswitch (0).functions.size(), 1u);
    // Unlike a pedal's entry, an action without a uid is kept, with uid 0. The last two numbers
    // are the off and on values; either is 0 when missing, as "on" is for footswitch 3 below.
    EXPECT_EQ (rig.footswitch (0).functions[0], (rig::FootswitchAction { 0, "mix", 0.0f, 1.0f }));
    EXPECT_TRUE (rig.footswitch (1).functions.empty());
    EXPECT_EQ (rig.footswitch (3).functions[0], (rig::FootswitchAction { 4, "", 0.5f, 0.0f }));

    EXPECT_TRUE (rig.footswitch (0).momentary);
    EXPECT_FALSE (rig.footswitch (1).momentary);
    EXPECT_TRUE (rig.footswitch (2).momentary);
    // Upper or lower case and a leading # make no difference.
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ (rig.footswitch (f).colour, 0xff36d9e0u);
    // Text that is no hex number gives 0, the same as no colour.
    EXPECT_EQ (rig.footswitch (3).colour, 0u);
    // Nine digits: only the low 32 bits are kept, so the leading 1 falls away.
    EXPECT_EQ (rig.footswitch (4).colour, 0xff36d9e0u);
    // The number 255 is read as the hex digits "255", not as its decimal value.
    EXPECT_EQ (rig.footswitch (5).colour, 0x255u);
    EXPECT_EQ (rig.footswitch (1).name, "7");
    EXPECT_EQ (rig.customSceneName (2), "Solo");
    EXPECT_EQ (rig.customSceneName (1), "") << "a name that is no text";
}

TEST (PresetReader, NumbersThatAreNotFiniteOrOutOfRangeAreMended)
{
    // Built by hand because JSON text has no way to write infinity or NaN. The objects are
    // reference counted and belong to the var they are put in, so the plain pointers stay valid
    // while preset lives and need no delete.
    auto* root = new juce::DynamicObject();
    juce::var preset (root);
    auto* path = new juce::DynamicObject();
    path->setProperty ("levelA", std::numeric_limits<double>::infinity());
    path->setProperty ("levelB", -1.0e9);
    path->setProperty ("panA", 3.0);
    path->setProperty ("panB", std::nan (""));
    path->setProperty ("balance", -7.0);
    path->setProperty ("crossover", 1.0e300);
    auto* block = new juce::DynamicObject();
    block->setProperty ("type", "test_gain");
    auto* params = new juce::DynamicObject();
    // 1e300 fits a double but not a float, so it has to be limited before it is narrowed, or it
    // would arrive as infinity.
    params->setProperty ("gain", juce::Array<juce::var> { std::nan (""), 1.0e300, -1.0e300 });
    params->setProperty ("mix", juce::Array<juce::var> { std::numeric_limits<double>::infinity() });
    block->setProperty ("params", juce::var (params));
    path->setProperty ("blocks", juce::Array<juce::var> { juce::var (block) });
    root->setProperty ("paths", juce::Array<juce::var> { juce::var (path) });
    auto* input = new juce::DynamicObject();
    input->setProperty ("threshold", std::nan (""));
    input->setProperty ("release", -3.0);
    input->setProperty ("range", 1.0e30);
    root->setProperty ("input", juce::var (input));
    auto* output = new juce::DynamicObject();
    output->setProperty ("width", 1.0e6);
    output->setProperty ("level", std::numeric_limits<double>::infinity());
    output->setProperty ("balance", std::nan (""));
    root->setProperty ("output", juce::var (output));
    auto* assign = new juce::DynamicObject();
    assign->setProperty ("uid", 1);
    assign->setProperty ("param", "mix");
    assign->setProperty ("min", std::nan (""));
    assign->setProperty ("max", 1.0e300);
    root->setProperty ("expression", juce::Array<juce::var> { juce::var (assign) });
    root->setProperty ("snapshot", std::nan (""));

    rig::Rig rig;
    EXPECT_EQ (rig::readPreset (rig, preset).portuguese(), "");
    const auto& mix = rig.pathMix (0);
    // Infinity and NaN fall back to a default, while a finite number goes to the nearest limit:
    // level A turns from infinity to 0, level B from -1e9 to -100. An infinite level must not
    // simply be held to the top of its range, which would load the preset at full volume.
    EXPECT_EQ (mix.levelA.get(), 0.0f);
    EXPECT_EQ (mix.levelB.get(), -100.0f);
    EXPECT_EQ (mix.panA.get(), 1.0f);
    EXPECT_EQ (mix.panB.get(), 0.0f);
    EXPECT_EQ (mix.balance.get(), -1.0f);
    EXPECT_EQ (mix.crossover.get(), 12000.0f);
    auto* gain = at (rig, 0, 0, 0);
    EXPECT_EQ (sceneValue (gain, 0, "gain"), 2.0f);
    EXPECT_EQ (sceneValue (gain, 1, "gain"), 4.0f);
    EXPECT_EQ (sceneValue (gain, 2, "gain"), 0.0f);
    EXPECT_EQ (sceneValue (gain, 4, "mix"), 50.0f);
    EXPECT_EQ (rig.ioSettings().gateThreshold.get(), -60.0f);
    EXPECT_EQ (rig.ioSettings().gateRelease.get(), 0.0f);
    EXPECT_EQ (rig.ioSettings().gateRange.get(), 0.0f);
    EXPECT_EQ (rig.ioSettings().outWidth.get(), 200.0f);
    EXPECT_EQ (rig.ioSettings().outLevel.get(), 0.0f);
    EXPECT_EQ (rig.ioSettings().outBalance.get(), 0.0f);
    ASSERT_EQ (rig.expressionAssigns (0).size(), 1u);
    EXPECT_EQ (rig.expressionAssigns (0)[0].min, 0.0f);
    // Only finiteness is asked for, so the limit for a pedal's maximum is left open.
    EXPECT_TRUE (std::isfinite (rig.expressionAssigns (0)[0].max));
    EXPECT_EQ (rig.currentScene(), 0);
}

TEST (PresetReader, NewPresetTakesTheControlsAsTheirBaseline)
{
    testcat::RigHarness h (64);
    // Runs one block with the controls at rest, so the changes below look like real movements
    // unless reading the preset takes them as the new starting point.
    h.run (64);
    h.controls.footswitches[0] = true;
    h.controls.pedals[0] = 0.3f;
    // The footswitch is already down and the pedal already at 0.3 when the preset arrives.
    rig::readPreset (h.rig, withBlocks ("{\"type\": \"test_gain\", \"uid\": 1}",
                                ", \"footswitch\": [[1]], \"footswitchFunctions\": [[{\"uid\": 1, \"param\": \"gain\", \"off\": 1, \"on\": 3}]],"
                                " \"expression\": [[{\"uid\": 1, \"param\": \"mix\"}]]"));
    auto* block = at (h.rig, 0, 0, 0);
    h.run (64);
    EXPECT_TRUE (block->isOn());        // the footswitch's blocks are not switched...
    EXPECT_EQ (block->value (0), 3.0f);    // ...but its actions are applied once for the new snapshot
    EXPECT_EQ (block->value (1), 50.0f);   // and the pedal is not applied
    // A move of 0.00005 from the baseline is too small to count, so the preset's mix stays at 50.
    h.controls.pedals[0] = 0.30005f;
    h.run (64);
    EXPECT_EQ (block->value (1), 50.0f);
    // A move of 0.001 counts, and the pedal then sets the value from its full position: 0.301 of 0
    // to 100 is 30.1.
    h.controls.pedals[0] = 0.301f;
    h.run (64);
    EXPECT_NEAR (block->value (1), 30.1f, 1.0e-3f);
}

TEST (PresetReader, WriteReadWriteGivesTheSameObject)
{
    testcat::TempFolder temp;
    const auto capture = temp.file ("Crunch.nam");

    // Most settings are given values unlike the defaults, so one that is not written or not read
    // shows up as a difference at the end.
    rig::Rig original;
    original.setName ("Show");
    auto* gain = original.addBlock ({ 0, 0, 1 }, "test_gain");
    auto* file = original.addBlock ({ 0, 1, 2 }, "test_file");
    original.addBlock ({ 1, 1, 7 }, "test_tail");
    original.addBlock ({ 1, 0, 0 }, "test_lat32");
    for (int s = 0; s < 6; ++s)
    {
        // Fractions such as 30.1 have no exact float form, so they also test that numbers survive
        // the way through text.
        gain->setSceneValue (s, 1, 10.0f * s + 0.1f);
        gain->setSceneValue (s, 2, 20.0f + 333.3f * s);
        gain->setSceneOn (s, s % 2 == 0);
    }
    file->setLoadedFile (capture);
    // One path has only a split and the other only a merge, so -1 has to survive on either side.
    original.setSplitAndMerge (0, 1, -1);
    original.setSplitAndMerge (1, -1, 6);
    auto& m = original.pathMix (1);
    m.levelA.set (-3.5f);
    m.levelB.set (2.25f);
    m.panA.set (-0.3f);
    m.panB.set (0.7f);
    m.phaseB.set (true);
    m.muteA.set (true);
    m.splitType.set (3);
    m.balance.set (0.1f);
    m.toB.set (true);
    m.crossover.set (812.5f);
    original.setScene (4);
    original.setFootswitchFunctions (2, { gain->uid(), file->uid() }, { { gain->uid(), "mix", 0.1f, 0.9f }, { file->uid(), "", 0, 1 } });
    original.setFootswitchName (2, "Lead");
    original.setFootswitchMomentary (5, true);
    original.setFootswitchColour (7, 0xff102030);
    original.assignExpression (0, gain->uid(), "freq", 0.2f, 0.8f);
    // The range runs backwards, which must not be sorted on the way.
    original.assignExpression (1, file->uid(), "level", 1.0f, 0.0f);
    // The blank names must come back blank, without moving the later ones to other scenes.
    const char* sceneNames[] = { "Intro", "", "Solo", "", "", "Outro" };
    for (int s = 0; s < rig::Rig::numScenes; ++s)
        original.setSceneName (s, sceneNames[s]);
    original.ioSettings().gateOn.set (true);
    original.ioSettings().gateThreshold.set (-47.5f);
    original.ioSettings().gateRelease.set (220.0f);
    original.ioSettings().gateRange.set (-70.0f);
    original.ioSettings().outRouteL.set (2);
    original.ioSettings().outRouteR.set (0);
    original.ioSettings().outBalance.set (-0.25f);
    original.ioSettings().outWidth.set (140.0f);
    original.ioSettings().outLevel.set (-6.5f);
    original.ioSettings().outInvertR.set (true);

    const auto written = juce::JSON::toString (rig::writePreset (original));
    rig::Rig copy;
    bool loaded = false;
    // Only an empty report counts as loaded. If the file fails, the flag stays false and the wait
    // below runs out.
    copy.onStatus = [&] (const rig::Report& report) { loaded = report.isEmpty(); };
    EXPECT_EQ (rig::readPreset (copy, juce::JSON::parse (written)).portuguese(), "");
    // The copy gets its file only when the load is done, so writing it sooner could give a
    // different preset.
    ASSERT_TRUE (testcat::pumpUntil ([&] { return loaded; }));
    // Compares the text, so the order of the keys and the way numbers are printed have to match
    // too.
    EXPECT_EQ (juce::JSON::toString (rig::writePreset (copy)), written);
}
