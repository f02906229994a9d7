/*
 * Checks the block menu, the parameter menu, the folder command and the heel and toe editor
 * without a popup on screen. Each fixture shows a block, has a menu built together with its
 * target, and flattens the menu into plain items to compare. A pick is played by handing an item's
 * id and that target to the result handler, after which the rig, the footswitches or the panel is
 * read for the effect. The target ties an id to the block, parameter and preset files the menu was
 * built from, so a menu has to be opened before its results are handled.
 */
#include "rig/model/BlockRegistry.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/panel/BlockPanelFixture.h"
#include "tests/ui/widgets/RangeEditorControls.h"
#include "ui/widgets/RevealFolder.h"
#include "ui/text/FootswitchTexts.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testcat::pumpUntil;
using testing_support::BlockPanelTest;

/** One item of a menu as the player sees it. */
struct Item
{
    // The number a pick hands to the result handler. Ranges carry a list index: 100 and up for
    // presets or footswitch rows, 200 and up for models.
    int id;
    juce::String text;
    bool enabled, ticked;
    // Owned by the menu the item was read from, and dangling once that menu is destroyed or
    // replaced; null for an item without a submenu.
    const juce::PopupMenu* subMenu;
};

// Flattens one level of a menu, leaving out separators. The iterator does not descend into
// submenus, so a submenu is read by a second call on `Item::subMenu`.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator)
            items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.subMenu.get() });
    }
    return items;
}

// Gives the first item with exactly this text, or null. The pointer leads into `items`, so that
// vector must outlive it; a temporary one lasts to the end of the statement.
const Item* find (const std::vector<Item>& items, const juce::String& text)
{
    for (const auto& item : items)
        if (item.text == text)
            return &item;
    return nullptr;
}

// Keeps the menu and its target between opening and picking, as the popup does while the player
// chooses.
struct BlockMenu : BlockPanelTest
{
    // Shows the block first, because the menu is made for the shown block. Replacing `menu`
    // destroys the submenus of the previous opening, so an `Item::subMenu` kept from before must
    // not be followed afterwards.
    std::vector<Item> open (rig::Block& block)
    {
        panel.showBlock (block.uid());
        menu = {};
        target = {};
        EXPECT_TRUE (menusProbe().makeBlockMenu (menu, target));
        return itemsOf (menu);
    }

    // Must outlive the items that `open` returns, since they point at submenus it owns.
    juce::PopupMenu menu;
    ui::BlockPanelMenus::BlockMenuTarget target;
};

// Compares the whole list of texts, so an item added, dropped or moved fails here. The first entry
// is the block's own name.
TEST_F (BlockMenu, ItemsAndTheModelSubmenu)
{
    const auto items = open (delay());
    std::vector<juce::String> texts;
    for (const auto& item : items)
        texts.push_back (item.text);
    const std::vector<juce::String> expected { ui::tr ("Digital Delay"), ui::tr ("Salvar ajustes do bloco..."), ui::tr ("Carregar ajustes"),
                                               ui::tr ("Definir ajustes atuais como padrao"), ui::tr ("Restaurar padrao"),
                                               ui::tr ("Restaurar padrao de fabrica"), ui::tr ("Trocar modelo"),
                                               ui::tr ("Mostrar pasta de ajustes"), ui::tr ("Remover bloco") };
    EXPECT_EQ (texts, expected);
    EXPECT_EQ (find (items, ui::tr ("Remover bloco"))->id, 6);

    // A model's id is 200 plus its index in the whole catalogue, not its place in the submenu: a
    // first delay at catalogue index 7 would have id 207.
    const auto models = itemsOf (*find (items, ui::tr ("Trocar modelo"))->subMenu);
    const auto& catalogue = rig::BlockRegistry::all();
    int delays = 0;
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].category == rig::Category::delay)
        {
            // Stops before the submenu is read past its end if it holds fewer models than the
            // catalogue has delays.
            ASSERT_LT ((size_t) delays, models.size());
            EXPECT_EQ (models[(size_t) delays].id, 200 + (int) i);
            EXPECT_EQ (models[(size_t) delays].ticked, catalogue[i].id == "dly_digital");
            ++delays;
        }
    // The loop checks that each delay of the catalogue is listed; equal counts show that nothing
    // else is.
    EXPECT_EQ ((size_t) delays, models.size());

    // The capture and the impulse response are alone in their categories.
    EXPECT_EQ (find (open (capture()), ui::tr ("Trocar modelo")), nullptr);
    EXPECT_EQ (find (open (blockAt (0, 0, 1)), ui::tr ("Trocar modelo")), nullptr);
}

// The type's own default lives beside the saved presets as `_padrao.json` and is not offered for
// loading. With nothing else in the folder the item stays in the menu but is disabled.
TEST_F (BlockMenu, LoadSubmenuListsSavedPresetsButNotTheDefault)
{
    const auto folder = tv::BlockPresets::blockPresetFolder ("dly_digital");
    ASSERT_TRUE (folder.createDirectory());
    folder.getChildFile ("_padrao.json").replaceWithText ("{}");
    const auto onlyDefault = open (delay());
    const auto* load = find (onlyDefault, ui::tr ("Carregar ajustes"));
    ASSERT_NE (load, nullptr);
    EXPECT_FALSE (load->enabled);

    folder.getChildFile ("Ambient.json").replaceWithText ("{\"mix\": 80}");
    // A file that is not `.json` must not be counted, so the list below has one entry.
    folder.getChildFile ("notes.txt").replaceWithText ("not a preset");
    const auto items = open (delay());
    load = find (items, ui::tr ("Carregar ajustes"));
    EXPECT_TRUE (load->enabled);
    const auto presets = itemsOf (*load->subMenu);
    ASSERT_EQ (presets.size(), 1u);
    EXPECT_EQ (presets[0].text, "Ambient");
    // A preset's id is 100 plus its index in `target.presets`: id 100 is entry 0, here
    // Ambient.json.
    EXPECT_EQ (target.presets[presets[0].id - 100].getFileName(), "Ambient.json");

    menusProbe().handleBlockMenuResult (presets[0].id, target);
    EXPECT_FLOAT_EQ (delay().value (delay().type().paramIndex ("mix")), 80.0f);
    // 199 would be entry 99 of a list holding one; the handler has to return without reading it.
    menusProbe().handleBlockMenuResult (199, target); // beyond the list
}

TEST_F (BlockMenu, AFloodedFolderGivesTheFirstPresetsByNameAndSaysTheListIsCut)
{
    const auto folder = tv::BlockPresets::blockPresetFolder ("dly_digital");
    ASSERT_TRUE (folder.createDirectory());
    folder.getChildFile ("_padrao.json").replaceWithText ("{}");
    // Written highest first, so the disk's order is not the menu's.
    for (int i = 150; i >= 1; --i)
        ASSERT_TRUE (folder.getChildFile ("Eco " + juce::String (i) + ".json").replaceWithText ("{\"mix\": " + juce::String (i % 100) + "}"));

    const auto items = open (delay());
    const auto* load = find (items, ui::tr ("Carregar ajustes"));
    ASSERT_NE (load, nullptr);
    const auto presets = itemsOf (*load->subMenu);
    // One more than the cap, because the note that the list is cut is an item of its own at the
    // end.
    ASSERT_EQ (presets.size(), (size_t) tv::BlockPresets::maxListed + 1);
    EXPECT_EQ (presets[0].text, "Eco 1");
    // Sorted as plain text, "Eco 10" would follow straight after "Eco 1" at index 1; by value it
    // stands at index 9.
    EXPECT_EQ (presets[9].text, "Eco 10") << "numbers by value";
    EXPECT_EQ (presets[99].text, "Eco 100");
    EXPECT_EQ (presets.back().text, ui::tr ("Lista cortada: os primeiros ajustes por nome."));
    // JUCE also reports 0 when a menu is dismissed, so the note cannot be taken for a pick.
    EXPECT_EQ (presets.back().id, 0) << "a note, nothing to choose";

    // Entry 41 is "Eco 42", whose file holds 42 % 100 = 42 as its mix.
    menusProbe().handleBlockMenuResult (presets[41].id, target);
    EXPECT_FLOAT_EQ (delay().value (delay().type().paramIndex ("mix")), 42.0f);

    // Below the cap nothing is said.
    for (int i = 1; i <= 60; ++i)
        ASSERT_TRUE (folder.getChildFile ("Eco " + juce::String (i) + ".json").deleteFile());
    // Of 150 files 60 are gone, so the 90 left fit under the cap and there is no item for a note.
    const auto fewer = itemsOf (*find (open (delay()), ui::tr ("Carregar ajustes"))->subMenu);
    ASSERT_EQ (fewer.size(), 90u);
    EXPECT_EQ (fewer.front().text, "Eco 61");
    EXPECT_EQ (fewer.back().text, "Eco 150");
}

TEST_F (BlockMenu, ResultsActOnTheBlock)
{
    auto& block = delay();
    // Kept as a number, since the block is looked up again by uid once its model has been changed.
    const int uid = block.uid();
    open (block);
    juce::File shown;
    // Has to be in place before result 5 is handled, or the pick would open the real file manager.
    menusProbe().revealFoldersWith ([&] (const juce::File& folder) { shown = folder; });
    menusProbe().handleBlockMenuResult (5, target);
    EXPECT_EQ (shown, tv::BlockPresets::blockPresetFolder ("dly_digital"));
    EXPECT_TRUE (shown.isDirectory());

    const int mix = block.type().paramIndex ("mix");
    // Moves the mix first, so that the reset to the type's own default has something to undo.
    block.setLiveValue (mix, 3.0f);
    menusProbe().handleBlockMenuResult (4, target); // factory default
    EXPECT_FLOAT_EQ (block.value (mix), block.type().params[(size_t) mix].def);

    // "Trocar modelo" keeps the uid, and the panel keeps showing it.
    const auto& catalogue = rig::BlockRegistry::all();
    int tape = -1;
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].id == "dly_tape")
            tape = (int) i;
    menusProbe().handleBlockMenuResult (200 + tape, target);
    ASSERT_NE (p.parts().rig.findBlock (uid), nullptr);
    EXPECT_EQ (p.parts().rig.findBlock (uid)->type().id, "dly_tape");
    EXPECT_EQ (painted().subheading, testing_support::drawn (ui::tr ("Tape Delay")));
    EXPECT_TRUE (testing_support::showsBlockPage (panel, *p.parts().rig.findBlock (uid)));
    EXPECT_TRUE (showsCards());

    // "Remover bloco" clears the panel at once.
    open (*p.parts().rig.findBlock (uid));
    menusProbe().handleBlockMenuResult (6, target);
    EXPECT_EQ (p.parts().rig.findBlock (uid), nullptr);
    EXPECT_FALSE (testing_support::menuKeyOf (panel).isVisible()) << "no block page";
    EXPECT_FALSE (showsCards());
}

TEST (RevealFolder, ThePathIsOneArgumentWhateverItHolds)
{
    // Blanks, a semicolon, a command substitution and both kinds of quote: all of it would mean
    // something to a shell.
    const juce::File folder ("/tmp/a b; rm -rf ~ $(reboot) 'q\"/Presets de bloco");
    const auto command = ui::revealCommand (folder);
    // Two entries show that the path was neither split at its blanks nor joined to the program's
    // name.
    ASSERT_EQ (command.size(), 2);
    EXPECT_EQ (command[0], "xdg-open");
    EXPECT_EQ (command[1], folder.getFullPathName());
}

//======================================================================================================
struct ParamMenu : BlockPanelTest
{
    // The parameter menu is made for the shown block, so `open` relies on this having run.
    ParamMenu() { panel.showBlock (delay().uid()); }

    std::vector<Item> open (int param)
    {
        menu = {};
        target = {};
        EXPECT_TRUE (menusProbe().makeExpressionMenu (param, menu, target));
        return itemsOf (menu);
    }

    juce::PopupMenu menu;
    ui::BlockPanelMenus::ParamMenuTarget target;
    // Initialised before the constructor's body but after the base fixture, which is what makes
    // calling `delay()` here possible.
    const int mix = delay().type().paramIndex ("mix");
};

// Ids 1 and 2 toggle the pedals, 10 clears both and 20 belongs to the range of pedal 1. Pedals
// count from 1 in the menu and from 0 in the rig.
TEST_F (ParamMenu, AssigningAndRemovingPedals)
{
    const auto pedal = [] (int n) { return ui::tr ("Controlar pela Expressao") + " " + juce::String (n); };
    const auto range = [] (int n) { return "   " + ui::tr ("Faixa da Expressao") + " " + juce::String (n) + "..."; };
    auto items = open (mix);
    EXPECT_EQ (items.front().text, ui::tr ("Mix"));
    EXPECT_FALSE (find (items, pedal (1))->ticked);
    // A range row appears just for a pedal that already drives the parameter; neither does yet.
    EXPECT_EQ (find (items, range (1)), nullptr);
    EXPECT_EQ (find (items, range (2)), nullptr);
    EXPECT_TRUE (find (items, ui::tr ("Remover controle de expressao"))->enabled);

    menusProbe().handleExpressionMenuResult (1, target);
    ASSERT_EQ (p.parts().rig.expressionAssigns (0).size(), 1u);
    // A new assignment spans the full travel, heel 0 to toe 1.
    EXPECT_EQ (p.parts().rig.expressionAssigns (0)[0], (rig::ExpressionAssign { delay().uid(), "mix", 0.0f, 1.0f }));
    items = open (mix);
    EXPECT_TRUE (find (items, pedal (1))->ticked);
    ASSERT_NE (find (items, range (1)), nullptr);
    EXPECT_EQ (find (items, range (1))->id, 20);
    EXPECT_EQ (find (items, range (2)), nullptr);
    const auto chip = testing_support::drawn ("EXP 1" + juce::String::fromUTF8 (" \xe2\x86\x92 ") + ui::tr ("Mix"));
    EXPECT_TRUE (pumpUntil ([&] { return painted().chips.contains (chip); }, 5000)) << "at the next tick: " << painted().chips;

    // A ticked item removes from its own pedal only; the remove item from both.
    menusProbe().handleExpressionMenuResult (2, target);
    // Result 2 has given the mix to pedal 2 as well; result 1 then takes it from pedal 1, leaving
    // index 0 empty and index 1 with one entry.
    menusProbe().handleExpressionMenuResult (1, target);
    EXPECT_TRUE (p.parts().rig.expressionAssigns (0).empty());
    EXPECT_EQ (p.parts().rig.expressionAssigns (1).size(), 1u);
    menusProbe().handleExpressionMenuResult (1, target);
    menusProbe().handleExpressionMenuResult (10, target);
    EXPECT_TRUE (p.parts().rig.expressionAssigns (0).empty());
    EXPECT_TRUE (p.parts().rig.expressionAssigns (1).empty());
}

// A row shows what its footswitch holds: a given name, else the name of its block, else nothing
// after the number.
TEST_F (ParamMenu, FootswitchRowsAndTheRequestToTheStageView)
{
    auto& nam = capture();
    p.parts().rig.assignFootswitch (1, nam.uid());
    p.parts().rig.setFootswitchFunctions (2, {}, { { delay().uid(), "mix", 0.0f, 50.0f } });
    p.parts().rig.setFootswitchName (2, "Solo");
    p.parts().rig.setFootswitchFunctions (3, {}, { { 999, "mix", 0.0f, 50.0f } }); // names no block
    const auto items = open (mix);
    const auto rows = itemsOf (*find (items, ui::tr ("Atribuir a footswitch"))->subMenu);
    ASSERT_EQ (rows.size(), 12u);
    EXPECT_EQ (rows[0].text, "FS 1");
    EXPECT_EQ (rows[1].text, "FS 2  (" + ui::footswitchBlockName (p.parts().footswitches, 1) + ")");
    EXPECT_EQ (rows[2].text, "FS 3  (Solo)");
    EXPECT_EQ (rows[3].text, "FS 4");
    for (int r = 0; r < 12; ++r)
    {
        EXPECT_EQ (rows[(size_t) r].id, 100 + r);
        EXPECT_TRUE (rows[(size_t) r].enabled);
        // No tick even on row 2, although that footswitch already switches this very mix.
        EXPECT_FALSE (rows[(size_t) r].ticked);
    }

    // Starts in scene mode so that the change to stomp made by the pick can be seen.
    p.parts().footswitches.setFootMode (tv::Footswitches::scene);
    // 102 - 100 is row 2, shown as FS 3. The pick assigns nothing itself; it leaves a request for
    // the stage view to take.
    menusProbe().handleExpressionMenuResult (102, target);
    EXPECT_EQ (p.parts().footswitches.getFootMode(), (int) tv::Footswitches::stomp);
    EXPECT_TRUE (p.parts().footswitches.isStageViewOpen());
    const auto pending = p.parts().footswitches.takePendingAssign();
    EXPECT_EQ (pending.row, 2);
    EXPECT_EQ (pending.uid, delay().uid());
    EXPECT_EQ (pending.param, "mix");
}

// The width is 8 + 80 + 224 + 8 = 320 and the height 8 + 32 + 4 + 32 + 8 = 84. The editor is given
// fractions from 0 to 1, while its sliders work in whole percents.
TEST (RangeEditor, LaysOutTwoRows)
{
    ui::RangeEditor editor { 0.0f, 1.0f, {} };
    const testing_support::RangeEditorControls probe { editor };
    EXPECT_EQ (editor.getWidth(), 320);
    EXPECT_EQ (editor.getHeight(), 84);
    EXPECT_EQ (probe.heelLabel().getBounds(), juce::Rectangle<int> (8, 8, 80, 32));
    EXPECT_EQ (probe.heelSlider().getBounds(), juce::Rectangle<int> (88, 8, 224, 32));
    EXPECT_EQ (probe.toeLabel().getBounds(), juce::Rectangle<int> (8, 44, 80, 32));
    EXPECT_EQ (probe.toeSlider().getBounds(), juce::Rectangle<int> (88, 44, 224, 32));
    EXPECT_EQ (probe.heelSlider().getMaximum(), 100.0);
    EXPECT_EQ (probe.heelSlider().getInterval(), 1.0);
    EXPECT_EQ (probe.toeSlider().getTextFromValue (40.0), "40 %");
}
} // namespace
