// The stage view's layout, header actions and clicks on cards and preset rows.
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/stage/GigViewHarness.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::GigViewTest;
using testing_support::mouseEvent;
using ui::GigViewOverlay;

using GigViewLayout = GigViewTest;

TEST_F (GigViewLayout, AreasAtTheEditorSizeWithAndWithoutTheStrip)
{
    EXPECT_EQ (view->headerArea, juce::Rectangle<int> (0, 0, 1320, 70));
    EXPECT_EQ (view->wordmarkArea, juce::Rectangle<int> (20, 17, 140, 36));
    EXPECT_EQ (view->modeBox, juce::Rectangle<int> (174, 13, 268, 44));
    EXPECT_EQ (view->modeButtons[2].getBounds(), juce::Rectangle<int> (351, 18, 86, 34));
    EXPECT_EQ (view->bankBox, juce::Rectangle<int> (456, 13, 140, 44));
    EXPECT_EQ (view->editorButton.getBounds(), juce::Rectangle<int> (1196, 12, 104, 46));
    EXPECT_EQ (view->tempoBox, juce::Rectangle<int> (938, 13, 126, 44));
    EXPECT_EQ (view->renameButton.getBounds(), juce::Rectangle<int> (760, 12, 150, 46));

    EXPECT_EQ (view->stripArea, juce::Rectangle<int> (0, 720, 1320, 150));
    EXPECT_EQ (view->contentArea, juce::Rectangle<int> (24, 88, 1272, 616));
    EXPECT_EQ (view->slotAreas[0], juce::Rectangle<int> (310, 758, 153, 96));
    EXPECT_EQ (view->slotOpenAreas[3].getTopLeft(), view->slotAreas[3].getBottomRight() - juce::Point<int> (32, 30));

    const struct { tv::Footswitches::FootMode mode; int card; juce::Rectangle<int> bounds; } cards[] = {
        { tv::Footswitches::stomp, 0, { 24, 406, 195, 298 } },  // FS 1, lower row
        { tv::Footswitches::stomp, 6, { 24, 88, 195, 298 } },   // FS 7, upper row
        { tv::Footswitches::stomp, 11, { 1099, 88, 195, 298 } },
        { tv::Footswitches::scene, 0, { 24, 406, 410, 298 } },  // scene A
        { tv::Footswitches::scene, 3, { 24, 88, 410, 298 } },   // scene D
        { tv::Footswitches::scene, 6, {} },
        { tv::Footswitches::preset, 0, {} },
    };
    for (const auto& c : cards)
    {
        SCOPED_TRACE (c.card + 100 * c.mode);
        setMode (c.mode);
        EXPECT_EQ (view->cardBounds (c.card), c.bounds);
    }

    // Inside a plug-in host there is no strip: the content takes the bottom band and no slot exists there.
    view = makeView (false, 1320, 870);
    EXPECT_EQ (view->contentArea, juce::Rectangle<int> (24, 96, 1272, 748));
    EXPECT_TRUE (view->stripArea.isEmpty());
    for (const auto& slot : view->slotAreas)
        EXPECT_TRUE (slot.isEmpty());
}

TEST_F (GigViewLayout, CardsPressOnlyOutsideEditModeAndRenaming)
{
    auto& delay = block (2);
    p.rig.assignFootswitch (0, delay.uid);
    ASSERT_TRUE (delay.on.load());

    clickCard (0);
    EXPECT_FALSE (delay.on.load());
    click ({ 10, 500 }); // beside the cards
    EXPECT_FALSE (delay.on.load());

    view->editMode = true;
    clickCard (0);
    EXPECT_FALSE (delay.on.load()) << "edit mode presses nothing";
    view->editMode = false;

    // While a scene is being renamed a card click only commits the rename; a click off the cards does too.
    setMode (tv::Footswitches::scene);
    view->beginRename (1);
    view->renameEditor.setText ("Verso");
    clickCard (3);
    EXPECT_EQ (view->renameIndex, GigViewOverlay::noRename);
    EXPECT_EQ (p.rig.sceneNames[1], "Verso");
    EXPECT_EQ (p.rig.scene.load(), 0);
    EXPECT_LT (p.parameters.getRawParameterValue ("snapshot")->load(), 0.5f);

    view->beginRename (2);
    view->renameEditor.setText ("Refrao");
    clickCard (2);
    EXPECT_EQ (view->renameIndex, 2) << "a click on the card being renamed is ignored";
    click ({ 10, 80 });
    EXPECT_EQ (view->renameIndex, GigViewOverlay::noRename);
    EXPECT_EQ (p.rig.sceneNames[2], "Refrao");

    // In edit mode a scene card starts its rename.
    view->editMode = true;
    clickCard (4);
    EXPECT_EQ (view->renameIndex, 4);
}

TEST_F (GigViewLayout, MomentaryFootswitchIsLetGoWhereverThePointerWent)
{
    auto& delay = block (2);
    const auto momentary = [&] {
        p.rig.assignFootswitch (0, delay.uid);
        p.rig.footswitchMomentary[0] = true;
        p.footswitches.setFootswitch (0, false);
    };
    momentary();
    const auto card = view->cardBounds (0);

    // A touch almost always moves between press and release, often off the card.
    view->mouseDown (mouseEvent (*view, card.getCentre()));
    EXPECT_TRUE (delay.on.load());
    view->mouseUp (mouseEvent (*view, card.getCentre() + juce::Point<int> (300, 0), true));
    EXPECT_FALSE (delay.on.load());

    // A plain click switches it on and off again.
    view->mouseDown (mouseEvent (*view, card.getCentre()));
    EXPECT_TRUE (delay.on.load());
    view->mouseUp (mouseEvent (*view, card.getCentre()));
    EXPECT_FALSE (delay.on.load());

    // Hidden while held (the player leaves for the editor by MIDI): the switch is let go.
    view->setVisible (true);
    view->mouseDown (mouseEvent (*view, card.getCentre()));
    EXPECT_TRUE (delay.on.load());
    view->setVisible (false);
    EXPECT_FALSE (delay.on.load());
    view->mouseUp (mouseEvent (*view, card.getCentre()));
    EXPECT_FALSE (delay.on.load());
}

TEST_F (GigViewLayout, PresetRowsLoadOnlyPresetsThatExist)
{
    const auto files = savePresets (3);
    setMode (tv::Footswitches::preset);
    const struct { const char* name; juce::Rectangle<int> GigViewOverlay::*row; int loaded; } rows[] = {
        { "two up", &GigViewOverlay::nextPreset2Area, 2 },
        { "one up", &GigViewOverlay::nextPresetArea, 2 },
        { "one down", &GigViewOverlay::previousPresetArea, 1 },
        { "two down", &GigViewOverlay::previousPreset2Area, 0 },
        { "current", &GigViewOverlay::currentPresetArea, 2 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        ASSERT_EQ (p.presets.loadPreset (files[2]), juce::String());
        click (((*view).*(r.row)).getCentre());
        EXPECT_EQ (p.presets.getCurrentPresetIndex(), r.loaded);
        EXPECT_EQ (view->renameIndex, GigViewOverlay::noRename);
    }

    // Without a current preset the two upper rows load presets 1 and 0.
    p.presets.restore ({}, juce::File());
    click (view->nextPreset2Area.getCentre());
    EXPECT_EQ (p.presets.getCurrentPresetIndex(), 1);
    p.presets.restore ({}, juce::File());
    click (view->nextPresetArea.getCentre());
    EXPECT_EQ (p.presets.getCurrentPresetIndex(), 0);
}

TEST_F (GigViewLayout, BankButtonsGoToTheNeighbouringBankAndWrapWithoutLoading)
{
    const auto files = savePresets (10);
    setMode (tv::Footswitches::preset);
    ASSERT_EQ (p.presets.loadPreset (files[3]), juce::String());
    const int loads = p.presets.getPresetChangeCount();

    view->bankUpButton.onClick();
    EXPECT_EQ (p.presets.getCurrentPresetIndex(), 8);
    EXPECT_EQ (p.presets.getPresetBank(), 1);
    EXPECT_EQ (p.presets.getPresetChangeCount(), loads + 1);

    view->bankUpButton.onClick(); // the last bank: only the bank moves
    EXPECT_EQ (p.presets.getPresetBank(), 0);
    EXPECT_EQ (p.presets.getPresetChangeCount(), loads + 1);
    EXPECT_EQ (p.presets.getCurrentPresetIndex(), 8);

    view->bankDownButton.onClick(); // wraps to the last bank, loads nothing
    EXPECT_EQ (p.presets.getPresetBank(), 1);
    EXPECT_EQ (p.presets.getPresetChangeCount(), loads + 1);
    view->bankDownButton.onClick();
    EXPECT_EQ (p.presets.getCurrentPresetIndex(), 0);
}

TEST_F (GigViewLayout, HeaderFollowsTheFootModeAndTheToggles)
{
    const struct { tv::Footswitches::FootMode mode; const char* off; const char* on; } modes[] = {
        { tv::Footswitches::stomp, "Editar", "Editando" },
        { tv::Footswitches::scene, "Renomear", "Renomeando" },
        { tv::Footswitches::preset, "Renomear", "Renomeando" },
    };
    for (const auto& m : modes)
    {
        SCOPED_TRACE (m.mode);
        view->modeButtons[(size_t) m.mode].onClick();
        EXPECT_EQ (p.footswitches.getFootMode(), m.mode);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (view->modeButtons[(size_t) k].getToggleState(), k == m.mode);
        const bool presetMode = m.mode == tv::Footswitches::preset;
        for (auto* button : std::initializer_list<juce::Component*> { &view->bankUpButton, &view->bankDownButton, &view->nextPresetButton, &view->previousPresetButton })
            EXPECT_EQ (button->isVisible(), presetMode);
        EXPECT_EQ (view->renameButton.getButtonText(), ui::tr (m.off));

        view->renameButton.onClick();
        EXPECT_TRUE (view->renameButton.getToggleState());
        EXPECT_EQ (view->renameButton.getButtonText(), ui::tr (m.on));
        // In preset mode the toggle is the preset rename itself; edit mode is left alone.
        EXPECT_EQ (view->editMode, ! presetMode);
        EXPECT_EQ (view->renameIndex, presetMode ? GigViewOverlay::presetRename : GigViewOverlay::noRename);
        view->renameButton.onClick();
        EXPECT_FALSE (view->renameButton.getToggleState());
        EXPECT_FALSE (view->editMode);
        EXPECT_EQ (view->renameIndex, GigViewOverlay::noRename);
    }

    // A click on the current preset starts its rename only when edit mode was left on in another mode.
    click (view->currentPresetArea.getCentre());
    EXPECT_EQ (view->renameIndex, GigViewOverlay::noRename);
    view->editMode = true;
    click (view->currentPresetArea.getCentre());
    EXPECT_EQ (view->renameIndex, GigViewOverlay::presetRename);

    view->tunerButton.onClick();
    EXPECT_TRUE (p.tuner.isOpen());
    p.footswitches.showStageView (true);
    view->editorButton.onClick();
    EXPECT_FALSE (p.footswitches.isStageViewOpen());
    EXPECT_FALSE (view->editMode);
    EXPECT_EQ (view->renameIndex, GigViewOverlay::noRename);
}

TEST_F (GigViewLayout, TimerRunsOnlyWhileVisible)
{
    setMode (tv::Footswitches::scene);
    view->setVisible (true);
    view->editMode = true;
    view->beginRename (0);
    // A foot mode switched elsewhere reaches the header on the next tick and ends the rename.
    p.footswitches.setFootMode (tv::Footswitches::stomp);
    EXPECT_TRUE (testcat::pumpUntil ([&] { return view->modeButtons[0].getToggleState(); }, 1000));
    EXPECT_EQ (view->renameIndex, GigViewOverlay::noRename);
    EXPECT_EQ (view->lastFootMode, tv::Footswitches::stomp);

    view->setVisible (false);
    p.footswitches.setFootMode (tv::Footswitches::preset);
    testcat::pumpFor (200);
    EXPECT_TRUE (view->modeButtons[0].getToggleState());
    EXPECT_TRUE (view->editMode) << "edit mode survives hiding";
}
} // namespace
