// The stage view's band of plug-ins and its footswitch dialogs, driven through the view: clicks on slots with
// the host's VST3 fixture, an edit-mode card, the block panel's pending assignment, hiding.
#include "tests/ui/stage/PluginHostHarness.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::mouseEvent;

struct GigViewPlugins : testing_support::PluginHostTest
{
    /** A left press at `at` held `heldMs` before its release. */
    void tap (juce::Point<int> at, int heldMs)
    {
        const juce::Time pressed (1'700'000'000'000);
        view->mouseDown (mouseEvent (*view, at, false, pressed, pressed));
        view->mouseUp (mouseEvent (*view, at, false, pressed, pressed + juce::RelativeTime::milliseconds (heldMs)));
    }

    /** The fixture placed into slot index 2 through a click on the empty slot and the picker. */
    void placeFixture()
    {
        scanFixture();
        tap (view->slotAreas[2].getCentre(), 80);
        ASSERT_TRUE (view->picker.isVisible());
        view->picker.searchEditor.onReturnKey();
        ASSERT_TRUE (host.info (2).loaded);
    }
};

TEST_F (GigViewPlugins, FixturePlacedTappedAndBypassed)
{
    placeFixture();
    EXPECT_EQ (view->picker.placeButton.getButtonText(), ui::tr ("Colocar no slot") + " 3");
    EXPECT_FALSE (host.info (2).bypass);
    EXPECT_TRUE (paintStrip().filledWith (juce::Colour (0x99ff9f1f)));

    int changes = 0;
    host.onChange = [&] { ++changes; };
    const auto body = view->slotAreas[2].getCentre();
    tap (body, 600);
    EXPECT_TRUE (host.info (2).bypass);
    EXPECT_EQ (changes, 1);
    tap (body, 0);
    EXPECT_FALSE (host.info (2).bypass);

    // Dragged releases and presses outside any slot do nothing.
    view->mouseDown (mouseEvent (*view, body));
    view->mouseUp (mouseEvent (*view, body, true));
    tap ({ view->slotAreas[2].getX() - 5, body.y }, 80);
    EXPECT_FALSE (host.info (2).bypass);
    EXPECT_FALSE (view->picker.isVisible());
}

TEST_F (GigViewPlugins, EditModeCardOpensTheEditorAndItsAddDialog)
{
    view->editMode = true;
    const float before = parameter ("fs4");
    clickCard (3);
    ASSERT_TRUE (view->fsEditor.isVisible());
    EXPECT_EQ (view->fsEditor.fs, 3);
    EXPECT_EQ (parameter ("fs4"), before); // the card did not switch its footswitch

    view->fsEditor.addButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_TRUE (view->fsAdd.isVisible());
    EXPECT_EQ (view->fsAdd.fs, 3);
    EXPECT_EQ (view->fsAdd.blockIndex, 0);
    view->fsAdd.add();
    EXPECT_FALSE (view->fsAdd.isVisible());
    EXPECT_EQ (view->fsEditor.rows.size(), 1u); // refreshed by the add
    EXPECT_EQ (p.rig.footswitchUids[3], std::vector<int> { block (0).uid });
}

TEST_F (GigViewPlugins, PendingAssignmentOpensBothDialogs)
{
    view->renameButton.onClick(); // editing is off until the assignment turns it on
    view->renameButton.onClick();
    p.footswitches.requestAssign (5, block (3).uid, "mix");
    view->refreshButtons();
    const auto left = p.footswitches.takePendingAssign();
    EXPECT_EQ (left.row, -1);
    EXPECT_EQ (left.uid, -1);
    EXPECT_TRUE (left.param.isEmpty());
    EXPECT_TRUE (view->editMode);
    ASSERT_TRUE (view->fsEditor.isVisible());
    EXPECT_EQ (view->fsEditor.fs, 5);
    ASSERT_TRUE (view->fsAdd.isVisible());
    EXPECT_EQ (view->fsAdd.blockIndex, 3);
    EXPECT_EQ (view->fsAdd.paramIndex, block (3).type->paramIndex ("mix") + 1);
    // The add dialog lies above the editor, both above everything else.
    const auto& children = view->getChildren();
    EXPECT_EQ (children.getLast(), &view->fsAdd);
    EXPECT_GT (children.indexOf (&view->fsEditor), children.indexOf (&view->renameEditor));

    // A request with no footswitch is taken and forgotten.
    view->fsAdd.setVisible (false);
    p.footswitches.requestAssign (-1, block (3).uid, "mix");
    view->refreshButtons();
    EXPECT_EQ (p.footswitches.takePendingAssign().uid, -1);
    EXPECT_FALSE (view->fsAdd.isVisible());
}

TEST_F (GigViewPlugins, DialogsCloseOnAPresetLoadAndWithTheView)
{
    const auto files = savePresets (1);
    view->setVisible (true);
    view->fsEditor.open (0);
    view->fsAdd.open (0, -1, {});
    ASSERT_EQ (p.presets.loadPreset (files[0]), juce::String());
    view->refreshButtons(); // the next tick
    EXPECT_FALSE (view->fsEditor.isVisible());
    EXPECT_FALSE (view->fsAdd.isVisible());

    view->fsEditor.open (0);
    view->fsAdd.open (0, -1, {});
    view->picker.open (1);
    ASSERT_TRUE (view->picker.isTimerRunning());
    view->setVisible (false);
    EXPECT_FALSE (view->picker.isVisible());
    EXPECT_FALSE (view->picker.isTimerRunning());
    EXPECT_FALSE (view->fsEditor.isVisible());
    EXPECT_FALSE (view->fsAdd.isVisible());
}

TEST_F (GigViewPlugins, NoStripNoSlotClicks)
{
    view = makeView (false, 1320, 870);
    EXPECT_TRUE (view->stripArea.isEmpty());
    tap ({ 400, 800 }, 80);
    EXPECT_FALSE (view->picker.isVisible());
}
} // namespace
