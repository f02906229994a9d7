// The stage view's layout, header actions, clicks on cards, and the footswitch dialogs and picker it opens.
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/stage/FsAddDialogControls.h"
#include "tests/ui/stage/FsEditorControls.h"
#include "tests/ui/stage/PluginHostHarness.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::GigViewTest;
using ui::GigViewOverlay;

/** The stage view at the editor's size and what it paints of its pieces. */
struct GigViewLayout : GigViewTest
{
    /** The view draws in `area` the glyphs `paintPiece` draws, at the same places: the piece lies where the test
        laid it out. */
    void expectPaintsLike (juce::Rectangle<int> area, const std::function<void (juce::Graphics&)>& paintPiece)
    {
        const auto drawnByView = paintView().glyphsIn (area);
        const auto drawnByPiece = testing_support::Picture (view->getWidth(), view->getHeight(), paintPiece).glyphsIn (area);
        ASSERT_FALSE (drawnByPiece.empty());
        ASSERT_EQ (drawnByView.size(), drawnByPiece.size());
        for (size_t i = 0; i < drawnByView.size(); ++i)
            EXPECT_EQ (drawnByView[i].origin, drawnByPiece[i].origin) << i;
    }
};

TEST_F (GigViewLayout, AreasAtTheEditorSizeWithAndWithoutTheStrip)
{
    // The header's band, its mode and tempo wells, and its bank well in preset mode, where the view paints them.
    const auto header = paintView();
    for (const auto& box : { testing_support::headerBandArea, testing_support::modeBoxArea, testing_support::tempoBoxArea })
        EXPECT_TRUE (header.filledBox (box.toFloat())) << box.toString();
    EXPECT_FALSE (header.filledBox (testing_support::bankBoxArea.toFloat())) << "no bank outside preset mode";
    const auto wordmark = header.glyphsIn (testing_support::headerBandArea);
    ASSERT_FALSE (wordmark.empty());
    EXPECT_NEAR (wordmark.front().origin.x, (float) testing_support::wordmarkArea.getX(), 1.5f) << "the wordmark at the band's left";
    EXPECT_EQ (modeButton (2).getBounds(), juce::Rectangle<int> (351, 18, 86, 34));
    EXPECT_EQ (editorButton().getBounds(), juce::Rectangle<int> (1196, 12, 104, 46));
    EXPECT_EQ (renameButton().getBounds(), juce::Rectangle<int> (760, 12, 150, 46));
    setMode (tv::Footswitches::preset);
    EXPECT_TRUE (paintView().filledBox (testing_support::bankBoxArea.toFloat())) << "the bank's well in preset mode";
    setMode (tv::Footswitches::stomp);

    EXPECT_EQ (stripAreas().strip, juce::Rectangle<int> (0, 720, 1320, 150));
    // The cards fill the content between the header and the strip, whose first slot the view paints where its band
    // lays it out.
    EXPECT_EQ (cardBox (6).getTopLeft(), contentArea (true).getTopLeft());
    EXPECT_EQ (cardBox (0).getBottom(), contentArea (true).getBottom());
    EXPECT_TRUE (paintView().textIn (stripAreas().slots[0]).startsWith ("1+" + testing_support::drawn (ui::tr ("Adicionar plugin"))));
    expectPaintsLike (stripAreas().strip, [&] (juce::Graphics& g) { ui::strip::paint (g, stripAreas(), p.parts().meters, p.parts().externalFx); });
    EXPECT_EQ (stripAreas().slots[0], juce::Rectangle<int> (310, 758, 153, 96));
    EXPECT_EQ (stripAreas().slotOpen[3].getTopLeft(), stripAreas().slots[3].getBottomRight() - juce::Point<int> (32, 30));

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
        EXPECT_EQ (cardBox (c.card), c.bounds);
    }

    // The preset list where its rows lie in the content.
    setMode (tv::Footswitches::preset);
    ui::GigViewPresetList list (p.parts().presets, p.parts().rig);
    list.layout (contentArea (true));
    expectPaintsLike (contentArea (true), [&] (juce::Graphics& g) { list.paint (g, false); });

    // Inside a plug-in host there is no strip: the content takes the bottom band and no slot exists there.
    view = makeView (false, 1320, 870);
    setMode (tv::Footswitches::stomp);
    EXPECT_EQ (cardBox (6).getTopLeft(), contentArea (false).getTopLeft());
    EXPECT_EQ (cardBox (0).getBottom(), contentArea (false).getBottom());
    EXPECT_TRUE (stripAreas().strip.isEmpty());
    for (const auto& slot : stripAreas().slots)
        EXPECT_TRUE (slot.isEmpty());
}

TEST_F (GigViewLayout, CardsPressOnlyOutsideEditModeAndRenaming)
{
    auto& delay = block (2);
    p.parts().rig.assignFootswitch (0, delay.uid());
    ASSERT_TRUE (delay.isOn());

    clickCard (0);
    EXPECT_FALSE (delay.isOn());
    click ({ 10, 500 }); // beside the cards
    EXPECT_FALSE (delay.isOn());

    setEditMode (true);
    clickCard (0);
    EXPECT_FALSE (delay.isOn()) << "edit mode presses nothing";
    setEditMode (false);

    // While a scene is being renamed a card click only commits the rename; a click off the cards does too.
    setMode (tv::Footswitches::scene);
    stage().beginRename (1);
    renamingField().renameEditor().setText ("Verso");
    clickCard (3);
    EXPECT_EQ (renameTarget(), GigViewOverlay::noRename);
    EXPECT_EQ (p.parts().rig.customSceneName (1), "Verso");
    EXPECT_EQ (p.parts().rig.currentScene(), 0);
    EXPECT_LT (p.parts().parameters.getRawParameterValue ("snapshot")->load(), 0.5f);

    stage().beginRename (2);
    renamingField().renameEditor().setText ("Refrao");
    clickCard (2);
    EXPECT_EQ (renameTarget(), 2) << "a click on the card being renamed is ignored";
    click ({ 10, 80 });
    EXPECT_EQ (renameTarget(), GigViewOverlay::noRename);
    EXPECT_EQ (p.parts().rig.customSceneName (2), "Refrao");

    // In edit mode a scene card starts its rename.
    setEditMode (true);
    clickCard (4);
    EXPECT_EQ (renameTarget(), 4);
}

TEST_F (GigViewLayout, BankButtonsGoToTheNeighbouringBankAndWrapWithoutLoading)
{
    const auto files = savePresets (10);
    setMode (tv::Footswitches::preset);
    ASSERT_TRUE (p.parts().presets.loadPreset (files[3]).isEmpty());
    const int loads = p.parts().presets.getPresetChangeCount();

    bankUpButton().onClick();
    EXPECT_EQ (p.parts().presets.getCurrentPresetIndex(), 8);
    EXPECT_EQ (p.parts().presets.getPresetBank(), 1);
    EXPECT_EQ (p.parts().presets.getPresetChangeCount(), loads + 1);

    bankUpButton().onClick(); // the last bank: only the bank moves
    EXPECT_EQ (p.parts().presets.getPresetBank(), 0);
    EXPECT_EQ (p.parts().presets.getPresetChangeCount(), loads + 1);
    EXPECT_EQ (p.parts().presets.getCurrentPresetIndex(), 8);

    bankDownButton().onClick(); // wraps to the last bank, loads nothing
    EXPECT_EQ (p.parts().presets.getPresetBank(), 1);
    EXPECT_EQ (p.parts().presets.getPresetChangeCount(), loads + 1);
    bankDownButton().onClick();
    EXPECT_EQ (p.parts().presets.getCurrentPresetIndex(), 0);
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
        modeButton (m.mode).onClick();
        EXPECT_EQ (p.parts().footswitches.getFootMode(), m.mode);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (modeButton (k).getToggleState(), k == m.mode);
        const bool presetMode = m.mode == tv::Footswitches::preset;
        for (auto* button : std::initializer_list<juce::Component*> { &bankUpButton(), &bankDownButton(), &nextPresetButton(), &previousPresetButton() })
            EXPECT_EQ (button->isVisible(), presetMode);
        EXPECT_EQ (renameButton().getButtonText(), ui::tr (m.off));

        renameButton().onClick();
        EXPECT_TRUE (renameButton().getToggleState());
        EXPECT_EQ (renameButton().getButtonText(), ui::tr (m.on));
        // In preset mode the toggle is the preset rename itself; edit mode is left alone.
        EXPECT_EQ (stage().isEditMode(), ! presetMode);
        EXPECT_EQ (renameTarget(), presetMode ? GigViewOverlay::presetRename : GigViewOverlay::noRename);
        renameButton().onClick();
        EXPECT_FALSE (renameButton().getToggleState());
        EXPECT_FALSE (stage().isEditMode());
        EXPECT_EQ (renameTarget(), GigViewOverlay::noRename);
    }

    // A click on the current preset starts its rename only when edit mode was left on in another mode.
    click (presetRow (ui::GigViewPresetList::currentPreset).getCentre());
    EXPECT_EQ (renameTarget(), GigViewOverlay::noRename);
    modeButton (tv::Footswitches::stomp).onClick();
    setEditMode (true);
    modeButton (tv::Footswitches::preset).onClick();
    click (presetRow (ui::GigViewPresetList::currentPreset).getCentre());
    EXPECT_EQ (renameTarget(), GigViewOverlay::presetRename);

    tunerButton().onClick();
    EXPECT_TRUE (p.parts().tuner.isOpen());
    p.parts().footswitches.showStageView (true);
    editorButton().onClick();
    EXPECT_FALSE (p.parts().footswitches.isStageViewOpen());
    EXPECT_FALSE (stage().isEditMode());
    EXPECT_EQ (renameTarget(), GigViewOverlay::noRename);
}

TEST_F (GigViewLayout, TimerRunsOnlyWhileVisible)
{
    setMode (tv::Footswitches::scene);
    view->setVisible (true);
    setEditMode (true);
    stage().beginRename (0);
    // A foot mode switched elsewhere reaches the header on the next tick and ends the rename.
    p.parts().footswitches.setFootMode (tv::Footswitches::stomp);
    EXPECT_TRUE (testcat::pumpUntil ([&] { return modeButton (0).getToggleState(); }, 10000));
    EXPECT_EQ (renameTarget(), GigViewOverlay::noRename);
    EXPECT_EQ (renameButton().getButtonText(), ui::tr ("Editando")) << "the header follows the new mode";

    view->setVisible (false);
    p.parts().footswitches.setFootMode (tv::Footswitches::preset);
    testcat::pumpFor (200);
    EXPECT_TRUE (modeButton (0).getToggleState());
    EXPECT_TRUE (stage().isEditMode()) << "edit mode survives hiding";
}

/** The footswitch dialogs and the picker over a view whose plug-in host runs as in the application. */
using GigViewDialogs = testing_support::PluginHostTest;

TEST_F (GigViewDialogs, EditModeCardOpensTheEditorAndItsAddDialog)
{
    setEditMode (true);
    const float before = parameter ("fs4");
    clickCard (3);
    ASSERT_TRUE (fsEditor().isVisible());
    EXPECT_EQ (testing_support::FsEditorControls { fsEditor() }.title(), testing_support::drawn (ui::tr ("Footswitch") + " 4"));
    EXPECT_EQ (parameter ("fs4"), before); // the card did not switch its footswitch

    testing_support::FsEditorControls { fsEditor() }.addButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_TRUE (fsAdd().isVisible());
    const testing_support::FsAddDialogControls add { fsAdd() };
    EXPECT_EQ (add.addButton().getButtonText(), ui::tr ("Adicionar ao FS") + " 4");
    EXPECT_EQ (add.chosenBlockRow(), 0);
    add.add();
    EXPECT_FALSE (fsAdd().isVisible());
    EXPECT_EQ (testing_support::FsEditorControls { fsEditor() }.rowCount(), 1); // refreshed by the add
    EXPECT_EQ (p.parts().rig.footswitch (3).uids, std::vector<int> { block (0).uid() });
}

TEST_F (GigViewDialogs, PendingAssignmentOpensBothDialogs)
{
    renameButton().onClick(); // editing is off until the assignment turns it on
    renameButton().onClick();
    p.parts().footswitches.requestAssign (5, block (3).uid(), "mix");
    view->timerCallback();
    const auto left = p.parts().footswitches.takePendingAssign();
    EXPECT_EQ (left.row, -1);
    EXPECT_EQ (left.uid, -1);
    EXPECT_TRUE (left.param.isEmpty());
    EXPECT_TRUE (stage().isEditMode());
    ASSERT_TRUE (fsEditor().isVisible());
    EXPECT_EQ (testing_support::FsEditorControls { fsEditor() }.title(), testing_support::drawn (ui::tr ("Footswitch") + " 6"));
    ASSERT_TRUE (fsAdd().isVisible());
    EXPECT_EQ (testing_support::FsAddDialogControls { fsAdd() }.chosenBlockRow(), 3);
    EXPECT_EQ (testing_support::FsAddDialogControls { fsAdd() }.chosenParamRow(), block (3).type().paramIndex ("mix") + 1);
    // The add dialog lies above the editor, both above everything else.
    const auto& children = view->getChildren();
    EXPECT_EQ (children.getLast(), &fsAdd());
    EXPECT_GT (children.indexOf (&fsEditor()), children.indexOf (&renamingField().renameEditor()));

    // A request with no footswitch is taken and forgotten.
    fsAdd().setVisible (false);
    p.parts().footswitches.requestAssign (-1, block (3).uid(), "mix");
    view->timerCallback();
    EXPECT_EQ (p.parts().footswitches.takePendingAssign().uid, -1);
    EXPECT_FALSE (fsAdd().isVisible());
}

TEST_F (GigViewDialogs, DialogsCloseOnAPresetLoadAndWithTheView)
{
    const auto files = savePresets (1);
    view->setVisible (true);
    fsEditor().open (0);
    fsAdd().open (0, -1, {});
    ASSERT_TRUE (p.parts().presets.loadPreset (files[0]).isEmpty());
    view->timerCallback(); // the next tick
    EXPECT_FALSE (fsEditor().isVisible());
    EXPECT_FALSE (fsAdd().isVisible());

    fsEditor().open (0);
    fsAdd().open (0, -1, {});
    picker().open (1);
    ASSERT_TRUE (picker().isTimerRunning());
    view->setVisible (false);
    EXPECT_FALSE (picker().isVisible());
    EXPECT_FALSE (picker().isTimerRunning());
    EXPECT_FALSE (fsEditor().isVisible());
    EXPECT_FALSE (fsAdd().isVisible());
}
} // namespace
