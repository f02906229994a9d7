/*
 * Drives the grid's add and block menus in two ways: some tests build a menu and read its items
 * back, others hand an item id straight to the grid's result handlers through GridViewProbe and
 * look at the rig, the selection and the harness's callback records. A result acts on a target
 * made of a cell and a non-owning reference to the block that stood there when the menu opened;
 * the last test covers a preset load in between. The interface language is global, so tests that
 * compare translated item texts set it first. File loads end after the call that starts them, so
 * the duplicate test pumps messages before reading the file.
 */
#include "rig/model/BlockRegistry.h"
#include "rig/model/PresetWriter.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/rig/model/RigProbe.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/grid/GridHarness.h"
#include "tests/ui/support/MouseEvents.h"
#include "ui/grid/GridMenus.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using rig::Cell;
using testing_support::GridHarness;
using testing_support::lineNamed;
using testing_support::linesOf;
namespace item = ui::blockMenuItem;

// Pairs the cell with the block in it at this moment, so it has to be called before the change a
// test wants the menu to miss. The target does not keep the block alive; an empty cell gives a
// target without a block.
ui::MenuTarget targetOf (GridHarness& h, Cell cell) { return { cell, h.at (cell) }; }

// Serialises the whole preset, so one string comparison shows that a menu result left everything a
// preset stores unchanged.
juce::String rigText (rig::Rig& rig) { return juce::JSON::toString (rig::writePreset (rig)); }

TEST (GridMenus, AddMenuListsTheCategoriesInTheLanguagesAlphabeticalOrder)
{
    struct Case
    {
        ui::Language language;
        // Category values in the order the menu should show them, not positions in the menu.
        std::vector<int> categories;
    };
    // The same twelve values are sorted by their translated names, so they move between languages:
    // in English 5 climbs to second place and 1 drops to eighth, while 0 stays first and 10 and 11
    // stay last.
    const Case cases[] = {
        { ui::Language::portuguese, { 0, 1, 2, 3, 4, 5, 7, 8, 9, 6, 10, 11 } }, // Resposta ao impulso before Reverb
        { ui::Language::english, { 0, 5, 2, 3, 4, 6, 7, 1, 8, 9, 10, 11 } },  // Cabinets before Compressor, NAM Amplifiers at N
        { ui::Language::spanish, { 0, 1, 5, 2, 3, 4, 7, 8, 9, 6, 10, 11 } },  // Cajas before Compressor, Respuesta before Reverb
    };
    const auto& all = rig::BlockRegistry::all();
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.language);
        ui::setLanguage (c.language);
        // The lane changes the header's text and nothing else that is checked here.
        for (const int lane : { 0, 1 })
        {
            // Kept in a variable because the lines read from it hold plain pointers to its
            // submenus.
            const auto menu = ui::buildAddMenu ({ 1, lane, 3 });
            const auto lines = linesOf (menu);
            // One line more than the categories, for the header. A wrong count ends the test here,
            // before the loop indexes past the end.
            ASSERT_EQ (lines.size(), c.categories.size() + 1);
            EXPECT_TRUE (lines[0].header);
            EXPECT_EQ (lines[0].text, ui::tr (lane == 0 ? "Adicionar bloco" : "Adicionar no caminho paralelo"));
            int items = 0;
            for (size_t k = 0; k < c.categories.size(); ++k)
            {
                const auto& line = lines[k + 1];
                EXPECT_EQ (line.text, ui::tr (rig::categoryName ((rig::Category) c.categories[k])));
                ASSERT_NE (line.subMenu, nullptr);
                // Each category's types in catalogue order, their ids one past their catalogue index.
                int previous = 0;
                for (const auto& type : linesOf (*line.subMenu))
                {
                    // Starting from 0 also requires the first id to be at least 1, as 0 means a
                    // dismissed menu. Id 1 is therefore catalogue entry 0, which is why the
                    // lookups below subtract one.
                    EXPECT_GT (type.id, previous);
                    previous = type.id;
                    EXPECT_EQ ((int) all[(size_t) type.id - 1].category, c.categories[k]);
                    EXPECT_EQ (type.text, ui::tr (all[(size_t) type.id - 1].name));
                    EXPECT_TRUE (type.enabled);
                    EXPECT_FALSE (type.ticked);
                    ++items;
                }
            }
            // Ids rise strictly within a submenu and each type sits under its own category, so a
            // count equal to the catalogue's size means that no type is missing or listed twice.
            EXPECT_EQ (items, (int) all.size());
        }
    }
    // The language outlives the test, so the one the other tests expect is put back.
    ui::setLanguage (ui::Language::portuguese);
}

TEST (GridMenus, AddMenuResultAddsSelectsAndTells)
{
    GridHarness h;
    const Cell cell { 0, 1, 4 };
    // The OUTPUT box stands at the right end of the lower row.
    const juce::Point<float> output { (float) GridHarness::width - 64.0f, h.tileCentre ({ 1, 0, 0 }).y };
    // Selecting the output box first gives the later additions something to replace: without it, a
    // node of 0 at the end would prove nothing.
    h.grid.mouseDown (testing_support::mouseEventOn (h.grid, output, juce::ModifierKeys::leftButtonModifier));
    h.grid.mouseUp (testing_support::mouseEventOn (h.grid, output, {}));
    ASSERT_EQ (h.grid.getSelection().node, ui::GridView::outputNode);
    EXPECT_EQ (h.outputs, 1);
    // Both dismissal values must leave the cell empty and tell no callback.
    ui::GridViewProbe { h.grid }.addMenuResult (0, { cell, {} });
    ui::GridViewProbe { h.grid }.addMenuResult (-1, { cell, {} });
    EXPECT_EQ (h.at (cell), nullptr);
    EXPECT_TRUE (h.selections.empty());

    // Add menu ids are the catalogue index plus one.
    ui::GridViewProbe { h.grid }.addMenuResult (testing_support::catalogueIndex ("dly_digital") + 1, { cell, {} });
    ASSERT_NE (h.at (cell), nullptr);
    EXPECT_EQ (h.at (cell)->type().id, "dly_digital");
    EXPECT_EQ (h.grid.getSelection().cell, cell);
    // The output box is no longer the selected node; the new block's cell took its place.
    EXPECT_EQ (h.grid.getSelection().node, 0);
    EXPECT_EQ (h.selections, std::vector<Cell> { cell });
}

TEST (GridMenus, BlockMenuItemsFollowTheBlock)
{
    ui::setLanguage (ui::Language::portuguese);
    GridHarness h;
    auto menu = ui::buildBlockMenu (h.rig(), { 1, 0, 0 });
    auto lines = linesOf (menu);
    // The header and the five fixed items checked below.
    ASSERT_GE (lines.size(), 6u);
    EXPECT_TRUE (lines[0].header);
    EXPECT_EQ (lines[0].text, ui::tr (h.at ({ 1, 0, 0 })->type().name));
    // These texts fit a block that is on and in the main lane. The variants for an off block and
    // for lane 1 follow further down.
    const std::pair<int, const char*> fixed[] = { { item::toggle, "Desligar (bypass)" }, { item::duplicate, "Duplicar ao lado" },
                                                  { item::otherLane, "Mover para o caminho paralelo" },
                                                  { item::learnMidi, "Aprender MIDI (liga/desliga este bloco)..." },
                                                  { item::remove, "Remover bloco" } };
    for (const auto& [id, text] : fixed)
    {
        const auto* line = lineNamed (lines, ui::tr (text));
        ASSERT_NE (line, nullptr) << text;
        EXPECT_EQ (line->id, id);
        EXPECT_TRUE (line->enabled);
    }
    EXPECT_EQ (lines.back().id, item::remove);

    // Capture and impulse response are the only types of their categories: nothing to change to.
    for (const Cell only : { Cell { 0, 0, 0 }, Cell { 0, 0, 1 } })
        EXPECT_EQ (lineNamed (linesOf (ui::buildBlockMenu (h.rig(), only)), ui::tr ("Trocar modelo")), nullptr);
    // The starter rig has its cabinet in slot 1 of the main lane, right above this cell, so the
    // move to the main lane starts out blocked.
    h.rig().addBlock ({ 0, 1, 1 }, "amp_twin");
    // Assigning a new menu ends the submenus the old lines point to, so the lines are read again
    // before any of them is used.
    menu = ui::buildBlockMenu (h.rig(), { 0, 1, 1 });
    lines = linesOf (menu);
    const auto* models = lineNamed (lines, ui::tr ("Trocar modelo"));
    ASSERT_NE (models, nullptr);
    const auto amps = linesOf (*models->subMenu);
    ASSERT_EQ (amps.size(), 2u);
    // Model ids add the catalogue index to their base without the extra one of the add menu,
    // because the base already keeps them clear of 0.
    EXPECT_EQ (amps[0].id, item::firstModel + testing_support::catalogueIndex ("amp_brit"));
    EXPECT_FALSE (amps[0].ticked);
    EXPECT_EQ (amps[1].id, item::firstModel + testing_support::catalogueIndex ("amp_twin"));
    // The tick marks the model the block has now.
    EXPECT_TRUE (amps[1].ticked);

    // Lane 1 moves to the main lane, only while that slot is free; an off block offers to switch on.
    h.at ({ 0, 1, 1 })->setLiveOn (false);
    // The menu is a temporary here, so the lines' submenu pointers are not to be followed; text
    // and enabled state are copies and remain usable.
    lines = linesOf (ui::buildBlockMenu (h.rig(), { 0, 1, 1 }));
    EXPECT_FALSE (lineNamed (lines, ui::tr ("Mover para o caminho principal"))->enabled);
    EXPECT_NE (lineNamed (lines, ui::tr ("Ligar")), nullptr);
    // Taking the cabinet away frees the slot above, and the same item becomes available.
    h.rig().removeBlock ({ 0, 0, 1 });
    lines = linesOf (ui::buildBlockMenu (h.rig(), { 0, 1, 1 }));
    EXPECT_TRUE (lineNamed (lines, ui::tr ("Mover para o caminho principal"))->enabled);

    // An empty slot and an invalid cell both give a menu without even a header.
    EXPECT_EQ (ui::buildBlockMenu (h.rig(), { 0, 0, 5 }).getNumItems(), 0);
    EXPECT_EQ (ui::buildBlockMenu (h.rig(), {}).getNumItems(), 0);
}

TEST (GridMenus, FootswitchItemsTickTheBlocksOwnAndCountTheOthers)
{
    ui::setLanguage (ui::Language::portuguese);
    GridHarness h;
    const auto uidAt = [&] (Cell cell) { return h.at (cell)->uid(); };
    // Index 2 ends up with four uids: the block the menu is for, two other blocks, and one that
    // belongs to nothing. The two others are what its text should count, hence "+2".
    h.rig().assignFootswitch (2, uidAt ({ 1, 0, 0 }));
    h.rig().assignFootswitch (2, uidAt ({ 0, 0, 0 }));
    h.rig().assignFootswitch (2, uidAt ({ 0, 0, 1 }));
    h.rig().assignFootswitch (2, 999); // names no block
    h.rig().assignFootswitch (7, uidAt ({ 0, 0, 0 }));

    const auto menu = ui::buildBlockMenu (h.rig(), { 1, 0, 0 });
    const auto lines = linesOf (menu);
    const auto* submenu = lineNamed (lines, ui::tr ("Footswitch (modo Stomp)"));
    ASSERT_NE (submenu, nullptr);
    const auto switches = linesOf (*submenu->subMenu);
    // Twelve footswitches and the item that leaves them.
    ASSERT_EQ (switches.size(), 13u);
    for (int f = 0; f < 12; ++f)
    {
        SCOPED_TRACE (f);
        // Ids count from zero and the texts from one, so index 2 reads "Footswitch 3".
        EXPECT_EQ (switches[(size_t) f].id, item::firstFootswitch + f);
        // Index 7 holds another block but not this one, so it shows a count and no tick.
        EXPECT_EQ (switches[(size_t) f].ticked, f == 2);
    }
    EXPECT_EQ (switches[2].text, "Footswitch 3  (+2 bloco)");
    EXPECT_EQ (switches[7].text, "Footswitch 8  (+1 bloco)");
    EXPECT_EQ (switches[0].text, "Footswitch 1");
    EXPECT_EQ (switches[12].id, item::leaveFootswitches);
    EXPECT_EQ (switches[12].text, ui::tr ("Remover dos footswitches"));
}

TEST (GridMenus, DuplicateFillsTheNextFreeSlotWithANewUidTheScenesAndTheFile)
{
    GridHarness h;
    // With the starter blocks in slots 0 and 1, these two fill slots 2 and 3, so a copy of slot 2
    // has to skip the neighbour and land in slot 4.
    h.rig().addBlock ({ 0, 0, 2 }, "ir");
    h.rig().addBlock ({ 0, 0, 3 }, "dly_digital");
    auto& source = *h.at ({ 0, 0, 2 });
    const auto response = juce::File (TARVOLEN_TESTDATA).getChildFile ("ir/room-stereo-48k-24bit.wav");
    h.rig().loadBlockFile (&source, response);
    // The source must have its file before it is duplicated, as the copy is expected to load the
    // same one.
    ASSERT_TRUE (testcat::pumpUntil ([&] { return source.getLoadedFile() == response; }));
    // On and off alternate and the values vary with scene and parameter, within each parameter's
    // range, so that mixed-up scenes would show in the comparison.
    for (size_t s = 0; s < 6; ++s)
    {
        source.setSceneOn (s, s % 2 == 0);
        for (size_t i = 0; i < source.type().params.size(); ++i)
            source.setSceneValue (s, i, source.type().params[i].clamp ((float) (s + i)));
    }
    // Gives the source an assignment that the copy must not inherit.
    h.rig().assignFootswitch (0, source.uid());
    // Read before duplicating, since the copy uses this uid up.
    const int nextUid = rig::RigProbe { h.rig() }.nextBlockUid();
    // Selecting from code does not reach the selection callback, so the record is still empty when
    // it is checked below.
    h.grid.select ({ 1, 0, 1 });

    ui::GridViewProbe { h.grid }.blockMenuResult (item::duplicate, targetOf (h, { 0, 0, 2 }));
    const auto copy = h.at ({ 0, 0, 4 });
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->uid(), nextUid);
    EXPECT_EQ (copy->type().id, "ir");
    for (size_t s = 0; s < 6; ++s)
    {
        EXPECT_EQ (copy->isOnInScene (s), s % 2 == 0);
        for (size_t i = 0; i < source.type().params.size(); ++i)
            EXPECT_EQ (copy->sceneValue (s, i), source.sceneValue (s, i)) << s << " " << i;
    }
    EXPECT_EQ (h.rig().footswitchOf (copy->uid()), -1);
    EXPECT_EQ (h.grid.getSelection().cell, (Cell { 1, 0, 1 })); // the selection stays
    EXPECT_TRUE (h.selections.empty());
    // The copy's file arrives through a load of its own, so it is waited for separately.
    EXPECT_TRUE (testcat::pumpUntil ([&] { return copy->getLoadedFile() == response; }));

    // Nothing to the right: slot 7, or a full row.
    for (int s = 5; s < 8; ++s)
        h.rig().addBlock ({ 0, 0, s }, "util_volume");
    const auto before = rigText (h.rig());
    // Slot 7 has no slot to its right; slot 0 has seven, but the copy in slot 4 and the volumes in
    // 5 to 7 leave none free.
    for (const Cell full : { Cell { 0, 0, 7 }, Cell { 0, 0, 0 } })
    {
        ui::GridViewProbe { h.grid }.blockMenuResult (item::duplicate, targetOf (h, full));
        EXPECT_EQ (rigText (h.rig()), before);
    }
}

TEST (GridMenus, BlockMenuResults)
{
    GridHarness h;
    const Cell delayCell { 1, 0, 0 };
    // Holding the pointer lets the checks below tell the same block from an equal one.
    auto delay = h.at (delayCell);
    const int uid = delay->uid();

    // Switching acts on the current scene only.
    h.rig().setScene (2);
    ui::GridViewProbe { h.grid }.blockMenuResult (item::toggle, targetOf (h, delayCell));
    EXPECT_FALSE (delay->isOn());
    for (size_t s = 0; s < 6; ++s)
        EXPECT_EQ (delay->isOnInScene (s), s != 2) << s;

    // Choosing a second footswitch does not take the block off the first: after 4 and 6 it is on
    // both. Choosing 4 again takes it off 4, and the leave item then clears 6.
    ui::GridViewProbe { h.grid }.blockMenuResult (item::firstFootswitch + 4, targetOf (h, delayCell));
    ui::GridViewProbe { h.grid }.blockMenuResult (item::firstFootswitch + 6, targetOf (h, delayCell));
    EXPECT_EQ (h.rig().footswitch (4).uids, std::vector<int> { uid });
    ui::GridViewProbe { h.grid }.blockMenuResult (item::firstFootswitch + 4, targetOf (h, delayCell));
    EXPECT_TRUE (h.rig().footswitch (4).uids.empty());
    ui::GridViewProbe { h.grid }.blockMenuResult (item::leaveFootswitches, targetOf (h, delayCell));
    EXPECT_EQ (h.rig().footswitchOf (uid), -1);

    // Changing to its own model changes nothing; another model keeps the uid and selects the cell.
    ui::GridViewProbe { h.grid }.blockMenuResult (item::firstModel + testing_support::catalogueIndex ("dly_digital"), targetOf (h, delayCell));
    // The same pointer shows that the block was not rebuilt.
    EXPECT_EQ (h.at (delayCell), delay);
    EXPECT_TRUE (h.selections.empty());
    ui::GridViewProbe { h.grid }.blockMenuResult (item::firstModel + testing_support::catalogueIndex ("dly_tape"), targetOf (h, delayCell));
    EXPECT_EQ (h.at (delayCell)->type().id, "dly_tape");
    EXPECT_EQ (h.at (delayCell)->uid(), uid);
    EXPECT_EQ (h.selections, std::vector<Cell> { delayCell });

    // To the parallel lane and back: the same block, selected where it went.
    delay = h.at (delayCell);
    // Path and slot stay and the lane flips, so { 1, 0, 0 } becomes { 1, 1, 0 }.
    ui::GridViewProbe { h.grid }.blockMenuResult (item::otherLane, targetOf (h, delayCell));
    EXPECT_EQ (h.at ({ 1, 1, 0 }), delay);
    EXPECT_EQ (h.grid.getSelection().cell, (Cell { 1, 1, 0 }));
    EXPECT_TRUE (h.laneShownOpen (1));

    // Learn keeps the footswitch the block is on, else takes the first one without blocks.
    h.rig().assignFootswitch (4, uid);
    ui::GridViewProbe { h.grid }.blockMenuResult (item::learnMidi, targetOf (h, { 1, 1, 0 }));
    // Off footswitch 4, the block needs a new one: 0 is taken by the capture, so 1 is the first
    // that counts as free. This gives the second entry in the learned list, and the block is
    // assigned there as well.
    h.rig().removeFromFootswitch (4, uid);
    h.rig().assignFootswitch (0, h.at ({ 0, 0, 0 })->uid());
    h.rig().assignFootswitch (1, 999); // a uid of no block leaves the footswitch free
    ui::GridViewProbe { h.grid }.blockMenuResult (item::learnMidi, targetOf (h, { 1, 1, 0 }));
    EXPECT_EQ (h.learned, (std::vector<int> { 4, 1 }));
    EXPECT_EQ (h.rig().footswitchOf (uid), 1);

    // Removing leaves the empty slot selected.
    h.selections.clear();
    // The record was cleared just before, so the single entry checked below comes from the
    // removal.
    ui::GridViewProbe { h.grid }.blockMenuResult (item::remove, targetOf (h, { 1, 1, 0 }));
    EXPECT_EQ (h.at ({ 1, 1, 0 }), nullptr);
    EXPECT_EQ (h.rig().findBlock (uid), nullptr);
    EXPECT_EQ (h.grid.getSelection().cell, (Cell { 1, 1, 0 }));
    EXPECT_EQ (h.selections, (std::vector<Cell> { { 1, 1, 0 } }));
}

/** A preset loaded while a menu was open (by MIDI or a footswitch) has new blocks with the same uids at the same
    cells: what the menu was opened on is gone, and its result must leave the new preset alone. */
TEST (GridMenus, ResultsAfterAPresetLoadLeaveTheNewPresetIntact)
{
    GridHarness h;
    testcat::TempFolder temp ("grid");
    const auto file = temp.folder.getChildFile ("Same.json");
    // Saved with the preset, so each load puts a fresh amp with the same uid back in this cell.
    h.rig().addBlock ({ 0, 1, 0 }, "amp_brit");
    ASSERT_TRUE (h.processor.parts().presets.savePreset (file).isEmpty());

    // One result of each kind the block menu can return.
    const int results[] = { item::toggle, item::duplicate, item::otherLane, item::firstFootswitch + 3, item::leaveFootswitches,
                            item::firstModel + testing_support::catalogueIndex ("amp_twin"), item::learnMidi, item::remove };
    for (const int result : results)
    {
        SCOPED_TRACE (result);
        const auto opened = targetOf (h, { 0, 1, 0 });
        // Because this pointer keeps the old block alive, the target's reference still locks after
        // the load. Testing it for expiry is therefore not enough; it has to be compared with the
        // block now in the cell.
        const auto openedOn = opened.block.lock(); // kept alive, as a background file load may keep it
        const auto emptyCell = ui::MenuTarget { { 1, 1, 5 }, {} };
        ASSERT_TRUE (h.processor.parts().presets.loadPreset (file).isEmpty());
        // Assigned after the load so that leaving or toggling footswitch 3 would visibly alter the
        // rig if the stale result were carried out.
        h.rig().assignFootswitch (3, h.at ({ 0, 1, 0 })->uid());
        const auto loaded = rigText (h.rig());
        // Equal uids at the same cell mean that a uid comparison could not tell the old block from
        // the new one either.
        ASSERT_EQ (h.at (opened.cell)->uid(), openedOn->uid());

        ui::GridViewProbe { h.grid }.blockMenuResult (result, opened);
        // The same rule for the add menu: its target says the cell was empty, but the preset has a
        // block there, which must not be replaced.
        ui::GridViewProbe { h.grid }.addMenuResult (testing_support::catalogueIndex ("rev_hall") + 1, { { 0, 1, 0 }, {} });
        EXPECT_EQ (rigText (h.rig()), loaded);
        EXPECT_TRUE (h.learned.empty());
        EXPECT_TRUE (h.selections.empty());

        // The add menu acts while its cell is still empty.
        ui::GridViewProbe { h.grid }.addMenuResult (testing_support::catalogueIndex ("rev_hall") + 1, emptyCell);
        // This target was made before the load too, yet it still holds, since the cell is empty in
        // the new preset. The next pass's load removes the reverb again.
        EXPECT_NE (h.at (emptyCell.cell), nullptr);
        h.selections.clear();
    }
}
} // namespace
