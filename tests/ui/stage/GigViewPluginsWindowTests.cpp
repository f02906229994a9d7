// The stage view's band of plug-ins, the picker and the footswitch dialogs in a real window: menus, the plug-in's
// own window and the failure alert as X shows them, and pictures of each for a reviewer.
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/stage/FsEditorControls.h"
#include "tests/ui/stage/PluginHostHarness.h"
#include "tests/ui/stage/PickerControls.h"
#include "tests/ui/support/ScreenGrab.h"
#include "tests/ui/support/XErrors.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testcat::pumpFor;
using testcat::pumpUntil;
using testing_support::mouseEvent;

struct GigViewPluginsWindow : testing_support::PluginHostTest
{
    /** A press at `at` with `mods`, released `heldMs` later (no release when negative). */
    void press (juce::Point<int> at, int heldMs, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto pressed = juce::Time::getCurrentTime();
        const auto at2 = at.toFloat();
        view->mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), at2, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, view.get(), view.get(),
                           pressed, at2, pressed, 1, false });
        if (heldMs >= 0)
            view->mouseUp (mouseEvent (*view, at, false, pressed, pressed + juce::RelativeTime::milliseconds (heldMs)));
    }

    /** The first visible window on the desktop other than the view that `is` accepts. */
    juce::Component* window (const std::function<bool (juce::Component&)>& is) const
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c != view.get() && c->isVisible() && is (*c))
                return c;
        return nullptr;
    }

    juce::Component* menuWindow() const
    {
        return window ([] (juce::Component& c) {
            return dynamic_cast<juce::AlertWindow*> (&c) == nullptr && dynamic_cast<juce::DocumentWindow*> (&c) == nullptr;
        });
    }

    /** Opens a slot's menu with the right button and waits for it. */
    bool openMenu (int slot)
    {
        takeFocus();
        press (stripAreas().slots[(size_t) slot].getCentre(), -1, juce::ModifierKeys::rightButtonModifier);
        return pumpUntil ([this] { return menuWindow() != nullptr; }, 3000);
    }

    void closeMenus()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpUntil ([this] { return menuWindow() == nullptr; }, 2000);
    }

    /** Other test programs on the same X server take the focus, which closes menus: take it back first. */
    void takeFocus()
    {
        pumpUntil ([this] {
            if (! view->hasKeyboardFocus (true))
                view->toFront (true);
            return view->hasKeyboardFocus (true);
        }, 3000);
    }

    void key (int code) { view->getPeer()->handleKeyPress (juce::KeyPress (code)); }

    /** Waits until X shows the view, then keeps its picture under `name`. */
    void shoot (const juce::String& name)
    {
        view->repaint();
        juce::Image shown;
        EXPECT_TRUE (pumpUntil ([&] {
            shown = testing_support::grabWindow (*view);
            return shown.isValid();
        }, 5000)) << name;
        pumpFor (150); // let the newest paint land
        if (auto newer = testing_support::grabWindow (*view); newer.isValid())
            shown = newer;
        ASSERT_TRUE (shown.isValid());
        testing_support::saveTestArtefact (shown, "gig-view-" + name + ".png");
    }
};

TEST_F (GigViewPluginsWindow, StripPickerMenusAndDialogsOnScreen)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "the window needs a display (run under xvfb-run)";
    const testing_support::IgnoredXErrors ignoredXErrors;
    view->setWantsKeyboardFocus (true);
    view->setTopLeftPosition (0, 0);
    view->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    view->setVisible (true);
    shoot ("strip-empty");

    // An empty slot opens the picker; Return places the fixture, which runs.
    scanFixture();
    press (stripAreas().slots[2].getCentre(), 80);
    ASSERT_TRUE (picker().isVisible());
    EXPECT_EQ (testing_support::PickerControls { picker() }.placeButton().getButtonText(), ui::tr ("Colocar no slot") + " 3");
    shoot ("plugin-picker");
    testing_support::PickerControls { picker() }.searchEditor().onReturnKey();
    ASSERT_TRUE (host.info (2).loaded);
    auto* fixture = host.instanceIn (2);
    shoot ("strip-fixture-active");

    press (stripAreas().slots[2].getCentre(), 600);
    EXPECT_TRUE (host.info (2).bypass);
    shoot ("strip-fixture-bypassed");
    press (stripAreas().slots[2].getCentre(), 0);
    EXPECT_FALSE (host.info (2).bypass);

    // The corner box opens the plug-in's own window.
    press (stripAreas().slotOpen[2].getCentre(), 80);
    auto* pluginWindow = services::ExternalFxProbe { host }.editorWindow (2);
    ASSERT_NE (pluginWindow, nullptr);
    EXPECT_TRUE (pluginWindow->isVisible());
    pluginWindow->closeButtonPressed();

    // A long hold opens the menu at the release; the right button and Control open it at the press.
    takeFocus();
    press (stripAreas().slots[2].getCentre(), 601);
    EXPECT_TRUE (pumpUntil ([this] { return menuWindow() != nullptr; }, 3000));
    EXPECT_FALSE (host.info (2).bypass);
    closeMenus();
    for (const auto mods : { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier) })
    {
        takeFocus();
        press (stripAreas().slots[2].getCentre(), -1, mods);
        EXPECT_TRUE (pumpUntil ([this] { return menuWindow() != nullptr; }, 3000));
        closeMenus();
    }

    // "Trocar plugin" opens the picker for the slot.
    picker().close();
    ASSERT_TRUE (openMenu (2));
    key (juce::KeyPress::downKey);
    key (juce::KeyPress::downKey);
    key (juce::KeyPress::returnKey);
    EXPECT_TRUE (pumpUntil ([this] { return picker().isVisible(); }, 3000));
    EXPECT_EQ (testing_support::PickerControls { picker() }.placeButton().getButtonText(), ui::tr ("Colocar no slot") + " 3");

    // A plug-in whose library is empty: the alert, and the fixture plays on.
    knowBrokenPlugin();
    picker().timerCallback(); // a tick of the picker, which reads the host's plug-ins again
    picker().listBoxItemDoubleClicked (testing_support::PickerControls { picker() }.shownNames().indexOf ("Broken"),
                                       mouseEvent (picker(), { 400, 300 }));
    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE (pumpUntil ([&] {
        alert = dynamic_cast<juce::AlertWindow*> (window ([] (juce::Component& c) { return dynamic_cast<juce::AlertWindow*> (&c) != nullptr; }));
        return alert != nullptr;
    }, 3000));
    EXPECT_EQ (alert->getName(), ui::tr ("Plugin externo"));
    EXPECT_TRUE (alert->getDescription().contains (ui::tr ("Nao foi possivel abrir o plugin."))) << alert->getDescription();
    alert->exitModalState (0);
    pumpFor (50);
    EXPECT_EQ (host.instanceIn (2), fixture);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    host.process (buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 1), 1.0f); // the fixture's one-sample delay at unity gain

    // "Remover do slot" empties it.
    ASSERT_TRUE (openMenu (2));
    key (juce::KeyPress::downKey);
    key (juce::KeyPress::downKey);
    key (juce::KeyPress::downKey);
    key (juce::KeyPress::returnKey);
    EXPECT_TRUE (pumpUntil ([this] { return ! host.info (2).loaded; }, 3000));
    EXPECT_FALSE (host.info (2).missing);

    // The editor of FS 1 with two rows, from a card in edit mode, and its add dialog.
    p.parts().rig.setFootswitchFunctions (0, { block (2).uid() }, { { block (3).uid(), "mix", 15.0f, 40.0f } });
    setEditMode (true);
    press (cardBox (0).getCentre(), 80);
    ASSERT_TRUE (fsEditor().isVisible());
    EXPECT_EQ (testing_support::FsEditorControls { fsEditor() }.rowCount(), 2);
    shoot ("fs-editor");
    testing_support::FsEditorControls { fsEditor() }.addButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return fsAdd().isVisible(); }, 2000));
    shoot ("fs-add");

    view->removeFromDesktop();
}
} // namespace
