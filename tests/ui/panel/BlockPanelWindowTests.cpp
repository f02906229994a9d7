/*
 * Drives the block panel in a real X window and checks what mouse, keyboard and incoming presets
 * do to it. The fixture puts the panel on the desktop and waits until X reports it. Tests then
 * send events through the window's peer, pump the message loop until an effect shows, and compare
 * the rig, the status line or the saved files. Menus, dialogs and call-out boxes are found by
 * searching the desktop, so a test that opens several menus waits for one to go before opening the
 * next. Pictures are kept along the way as artefacts.
 */
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/panel/BlockPanelFixture.h"
#include "tests/ui/support/ScreenGrab.h"
#include "tests/ui/support/TopWindows.h"
#include "tests/ui/support/XErrors.h"
#include "tests/ui/widgets/RangeEditorControls.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testcat::pumpFor;
using testcat::pumpUntil;
using Source = juce::MouseInputSource::InputSourceType;

/**
    The panel in a window of its own under the program's look and fonts, driven through its peer as the
    windowing system would drive it. Pictures of what X shows go to the test artefacts.
*/
struct PanelOnScreen : testing_support::BlockPanelTest
{
    void SetUp() override
    {
        // Skipping here leaves ignoredXErrors null, which is how TearDown knows that nothing was
        // set up.
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        ignoredXErrors = std::make_unique<testing_support::IgnoredXErrors>();
        juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel.get());
        // Typefaces cached under another look would otherwise still be used. TearDown clears them
        // again for the same reason, so later tests do not inherit these fonts.
        juce::Typeface::clearTypefaceCache();
        panel.setTopLeftPosition (40, 40);
        panel.addToDesktop (0);
        panel.setVisible (true);
        // The window appears asynchronously. Events and pictures make sense only once the peer
        // finds this point, given in the panel's own coordinates, inside it; a failure here ends
        // the test before its body runs.
        ASSERT_TRUE (pumpUntil ([this] { return panel.getPeer()->contains ({ 450, 200 }, true); }, 5000));
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even after a skip in SetUp, and then there is no window or
        // look to undo.
        if (ignoredXErrors == nullptr)
            return;
        juce::PopupMenu::dismissAllActiveMenus();
        // The save dialog closes unsaved, the range editor goes.
        if (auto* dialog = testing_support::frontModal<juce::AlertWindow>())
            dialog->exitModalState (0);
        if (auto* box = testing_support::onDesktop<juce::CallOutBox>())
            box->dismiss();
        // Dismissed menus, dialogs and boxes finish closing through the message loop, so it has to
        // run while the panel is still on the desktop.
        pumpFor (50);
        panel.removeFromDesktop();
        // The desktop holds only a plain pointer to the look, and the fixture's share in it is
        // released after TearDown, so the pointer is cleared first.
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    // Passes one mouse event to the panel's peer. The position is relative to the window, and the
    // buttons in `mods` tell a press or drag from a move or release.
    void send (juce::Point<float> position, juce::ModifierKeys mods)
    {
        panel.getPeer()->handleMouseEvent (Source::mouse, position, mods, juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    /** A click with these buttons and keys at a point of the panel. The keys are held as X reports them:
        JUCE takes them from the current modifiers, the buttons from the event. */
    void click (juce::Point<float> position, juce::ModifierKeys mods)
    {
        const auto held = juce::ModifierKeys::currentModifiers;
        // Only the keys go into the global state; a button left in it would look as if it were
        // already down before the press.
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        // Move, press, release: the first event brings the pointer over the control with no button
        // down, so that the second counts as a fresh press there.
        send (position, {});
        send (position, mods);
        send (position, {});
        juce::ModifierKeys::currentModifiers = held;
        // Gives work that the click posted to the message loop a chance to run before the caller
        // looks at the result.
        pumpFor (20);
    }

    /** The first window on the desktop other than the panel that `is` accepts. */
    static juce::Component* window (const std::function<bool (juce::Component&)>& is)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && is (*c))
                return c;
        return nullptr;
    }

    // Recognises a menu by elimination: a visible desktop window that is not the panel, a call-out
    // box or an alert. Any other kind of top-level window would be taken for a menu too.
    juce::Component* menuWindow()
    {
        return window ([this] (juce::Component& c) {
            return &c != &panel && dynamic_cast<juce::CallOutBox*> (&c) == nullptr && dynamic_cast<juce::AlertWindow*> (&c) == nullptr;
        });
    }

    /** Waits until X shows the window, then keeps the picture. Side by side, other test processes share the
        display and may take the focus, which closes a menu: the last picture X showed is kept. */
    static void keepPicture (juce::Component& topLevel, const juce::String& name)
    {
        // Pumping the loop can close and delete the window, so it is checked again before each
        // grab.
        juce::Component::SafePointer<juce::Component> window (&topLevel);
        juce::Image shown;
        const auto grab = [&] {
            if (window == nullptr)
                return false;
            // A picture whose width differs from the component's is not taken, and a failed grab
            // leaves the earlier picture in place.
            if (auto image = testing_support::grabWindow (*window); image.isValid() && image.getWidth() == window->getWidth())
                shown = image;
            // Stays true once any picture was taken, even if a later grab fails.
            return shown.isValid();
        };
        EXPECT_TRUE (pumpUntil (grab, 5000));
        pumpFor (100); // let the first paint land
        grab();
        // Ends only this helper; the calling test goes on with its next line.
        ASSERT_TRUE (shown.isValid());
        testing_support::saveTestArtefact (shown, name);
    }

    // The result is in the parent's coordinates, which match what send() expects only for direct
    // children of the panel.
    static juce::Point<float> centreOf (juce::Component& c)
    {
        return c.getBoundsInParent().getCentre().toFloat();
    }

    void pressKeys (juce::Component& topLevel, const juce::String& text)
    {
        // Goes through the peer, so the text lands in whichever component has the keyboard focus;
        // callers focus the editor first.
        for (auto character : text)
            topLevel.getPeer()->handleKeyPress (juce::KeyPress ((int) character, {}, character));
    }

    std::unique_ptr<testing_support::IgnoredXErrors> ignoredXErrors;
    juce::SharedResourcePointer<ui::RigLookAndFeel> lookAndFeel;
};

TEST_F (PanelOnScreen, DelayPageWithChipsAndAKnobTurnedByDragging)
{
    auto& block = delay();
    const int mix = block.type().paramIndex ("mix");
    p.parts().rig.assignFootswitch (0, block.uid());
    p.parts().rig.assignExpression (0, block.uid(), "mix", 0.0f, 1.0f);
    // With scene 2 current, the drag should change that scene's value alone, which the checks on
    // scenes 2 and 0 below compare.
    p.parts().rig.setScene (2);
    panel.showBlock (block.uid());
    keepPicture (panel, "block-panel-dly-digital.png");

    auto& knob = knobAt (mix);
    const float before = block.value (mix);
    const auto from = centreOf (knob);
    send (from, {});
    send (from, juce::ModifierKeys::leftButtonModifier);
    // Six steps of 10 pixels upwards, from -10 to -60; the release then comes at -60, where the
    // last drag ended, so it adds no movement.
    for (int step = 1; step <= 6; ++step)
        send (from.translated (0.0f, -10.0f * (float) step), juce::ModifierKeys::leftButtonModifier);
    send (from.translated (0.0f, -60.0f), {});
    EXPECT_GT (block.value (mix), before + 5.0f);
    EXPECT_FLOAT_EQ (block.sceneValue (2, mix), block.value (mix));
    EXPECT_FLOAT_EQ (block.sceneValue (0, mix), block.type().params[(size_t) mix].def);
    EXPECT_EQ (testing_support::valueTextOf (knob), block.type().params[(size_t) mix].format (block.value (mix)));
}

TEST_F (PanelOnScreen, RightClickAndCtrlClickOpenTheParameterMenu)
{
    auto& block = delay();
    const int time = block.type().paramIndex ("time"), sync = block.type().paramIndex ("sync");
    panel.showBlock (block.uid());

    // On a knob: the menu, and the value stays.
    const float before = block.value (time);
    click (centreOf (knobAt (time)), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (pumpUntil ([&] { return menuWindow() != nullptr; }, 3000));
    keepPicture (*menuWindow(), "block-panel-parameter-menu.png");
    EXPECT_FLOAT_EQ (block.value (time), before);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // The closing menu must be gone, or the next search for a menu window would find this one and
    // pass too early.
    pumpUntil ([&] { return menuWindow() == nullptr; }, 2000);

    // On a list with Ctrl held: the menu, and the list stays closed.
    auto& list = listAt (sync);
    click (centreOf (list), juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (pumpUntil ([&] { return menuWindow() != nullptr; }, 3000));
    EXPECT_FALSE (list.isPopupActive());
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pumpUntil ([&] { return menuWindow() == nullptr; }, 2000);

    // On a switch: it flips, and the menu opens.
    auto& nam = capture();
    const int calib = nam.type().paramIndex ("calib");
    panel.showBlock (nam.uid());
    const float was = nam.value (calib);
    click (centreOf (switchAt (calib)), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (pumpUntil ([&] { return menuWindow() != nullptr; }, 3000));
    // The switch holds 0 or 1, so a value above 0.5 counts as on: 1 becomes 0, and 0 becomes 1.
    // The menu left open here is dismissed by TearDown.
    EXPECT_FLOAT_EQ (nam.value (calib), was > 0.5f ? 0.0f : 1.0f);
}

TEST_F (PanelOnScreen, SettingsMenuOpensFromItsButton)
{
    panel.showBlock (delay().uid());
    click (centreOf (testing_support::menuKeyOf (panel)), juce::ModifierKeys::leftButtonModifier);
    ASSERT_TRUE (pumpUntil ([&] { return menuWindow() != nullptr; }, 3000));
    keepPicture (*menuWindow(), "block-panel-settings-menu.png");
}

TEST_F (PanelOnScreen, RangeEditorSetsHeelAndToeAndClosesWithTheBlock)
{
    auto& block = delay();
    const int uid = block.uid();
    const int mix = block.type().paramIndex ("mix");
    panel.showBlock (uid);
    juce::PopupMenu menu;
    ui::BlockPanelMenus::ParamMenuTarget target;
    ASSERT_TRUE (menusProbe().makeExpressionMenu (mix, menu, target));
    // The menu is never shown: makeExpressionMenu fills `target`, and the chosen item's result is
    // handed over directly.
    menusProbe().handleExpressionMenuResult (1, target);
    menusProbe().editExpressionRange (0, mix);
    ASSERT_NE (testing_support::onDesktop<juce::CallOutBox>(), nullptr);
    auto* editor = dynamic_cast<ui::RangeEditor*> (testing_support::onDesktop<juce::CallOutBox>()->getChildComponent (0));
    ASSERT_NE (editor, nullptr);
    const testing_support::RangeEditorControls range { *editor };
    // The sliders work in percent while the rig stores fractions, so the full range 0 to 1 reads 0
    // to 100, and 80 and 20 set below arrive as 0.8 and 0.2.
    EXPECT_DOUBLE_EQ (range.heelSlider().getValue(), 0.0);
    EXPECT_DOUBLE_EQ (range.toeSlider().getValue(), 100.0);
    keepPicture (*testing_support::onDesktop<juce::CallOutBox>(), "block-panel-range-editor.png");

    // The toe may go below the heel: the pedal then works the other way round.
    range.heelSlider().setValue (80.0, juce::sendNotificationSync);
    range.toeSlider().setValue (20.0, juce::sendNotificationSync);
    ASSERT_EQ (p.parts().rig.expressionAssigns (0).size(), 1u);
    EXPECT_FLOAT_EQ (p.parts().rig.expressionAssigns (0)[0].min, 0.8f);
    EXPECT_FLOAT_EQ (p.parts().rig.expressionAssigns (0)[0].max, 0.2f);

    // A preset arriving with the editor open closes it; the new preset's block keeps its pedals.
    p.parts().presets.restore (presetReusingUid (uid, "util_volume"), {});
    EXPECT_TRUE (pumpUntil ([&] { return testing_support::onDesktop<juce::CallOutBox>() == nullptr; }, 2000));
    // The new block has the old one's uid, so an assignment surviving the preset change would now
    // wrongly belong to it.
    EXPECT_TRUE (p.parts().rig.expressionAssigns (0).empty());
}

TEST_F (PanelOnScreen, SaveDialogIsTypedIntoAndConfirmedWithReturn)
{
    auto& block = delay();
    panel.showBlock (block.uid());
    ui::BlockPanelMenus::BlockMenuTarget target;
    juce::PopupMenu menu;
    ASSERT_TRUE (menusProbe().makeBlockMenu (menu, target));
    const auto folder = tv::BlockPresets::blockPresetFolder ("dly_digital");

    // Left as it is, the name is the default one.
    menusProbe().handleBlockMenuResult (1, target);
    ASSERT_NE (testing_support::frontModal<juce::AlertWindow>(), nullptr);
    auto* dialog = testing_support::frontModal<juce::AlertWindow>();
    keepPicture (*dialog, "block-panel-save-dialog.png");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), ui::tr ("Meu ajuste"));
    dialog->getTextEditor ("name")->grabKeyboardFocus();
    dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([&] { return testing_support::frontModal<juce::AlertWindow>() == nullptr; }, 3000));
    EXPECT_TRUE (folder.getChildFile (ui::tr ("Meu ajuste") + ".json").existsAsFile());

    menusProbe().handleBlockMenuResult (1, target);
    dialog = testing_support::frontModal<juce::AlertWindow>();
    // The dialog must be on screen before it can take the focus and typed keys.
    ASSERT_TRUE (pumpUntil ([&] { return testing_support::grabWindow (*dialog).isValid(); }, 5000));
    dialog->getTextEditor ("name")->grabKeyboardFocus();
    pumpFor (100);
    // One backspace per character empties the field whether the caret is at the end or the whole
    // name is selected; surplus presses find nothing to delete.
    for (int i = 0; i < ui::tr ("Meu ajuste").length(); ++i)
        dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::backspaceKey));
    pressKeys (*dialog, "Clean Amb");
    pumpFor (100);
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Clean Amb");
    dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([&] { return testing_support::frontModal<juce::AlertWindow>() == nullptr; }, 3000));
    EXPECT_TRUE (folder.getChildFile ("Clean Amb.json").existsAsFile());
    EXPECT_EQ (p.parts().status.text(), "Ajustes do bloco salvos: Clean Amb");

    // A preset arriving while the dialog is open closes it unsaved.
    menusProbe().handleBlockMenuResult (1, target);
    ASSERT_NE (testing_support::frontModal<juce::AlertWindow>(), nullptr);
    p.parts().presets.restore (presetReusingUid (block.uid(), "util_volume"), {});
    EXPECT_TRUE (pumpUntil ([&] { return testing_support::frontModal<juce::AlertWindow>() == nullptr; }, 2000));
    // The two files are the default name and "Clean Amb"; the third dialog added none.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.json").size(), 2);
    // The arriving block reuses the uid but has another type, so a save by uid at this point would
    // have created this folder.
    EXPECT_FALSE (tv::BlockPresets::blockPresetFolder ("util_volume").exists());
}

TEST_F (PanelOnScreen, OtherPages)
{
    // Taken before any show or build call, so this is the panel as it first appears.
    keepPicture (panel, "block-panel-empty.png");
    panel.buildInputCards();
    keepPicture (panel, "block-panel-input.png");
    panel.buildOutputCards();
    keepPicture (panel, "block-panel-output.png");
    p.parts().rig.addBlock ({ 0, 1, 2 }, "util_volume");
    p.parts().rig.pathMix (0).splitType.set (3);
    panel.showSplit (0);
    keepPicture (panel, "block-panel-split.png");
    panel.showMerge (0);
    keepPicture (panel, "block-panel-merge.png");
    p.parts().status.show (tv::StatusText::of ("Nao foi possivel salvar:", "/sem/permissao/Clean.json"));
    // Delivers the change to the listeners at once rather than through the message loop, so the
    // long status text is in place when the block page is shown.
    p.sendSynchronousChangeMessage();
    panel.showBlock (capture().uid());
    keepPicture (panel, "block-panel-capture-with-status.png");
}
} // namespace
