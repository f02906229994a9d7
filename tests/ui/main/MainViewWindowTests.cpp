// The main view's menus and dialogs as real windows on an X display (run under xvfb-run), each kept as a picture.
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/main/LevelStripParts.h"
#include "tests/ui/main/HeaderReading.h"
#include "tests/ui/main/MainViewChildren.h"
#include "tests/ui/main/MainViewProbe.h"
#include "tests/ui/main/PresetActionsProbe.h"
#include "tests/ui/main/PresetNameDialog.h"
#include "tests/ui/support/PaintProbe.h"
#include "tests/ui/support/RealKeys.h"
#include "tests/ui/support/RigFonts.h"
#include "tests/ui/support/TopWindows.h"
#include "tests/ui/support/UiHarness.h"
#include "tests/ui/support/XErrors.h"
#include "ui/main/MainView.h"
#include "ui/RigEditor.h"
#include "ui/text/Translation.h"
#include "tests/ui/support/ScreenGrab.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using testcat::pumpFor;
using testcat::pumpUntil;

bool hasDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

void keepPicture (juce::Component& c, const juce::String& name)
{
    testing_support::saveTestArtefact (c.createComponentSnapshot (c.getLocalBounds()), name + ".png");
}

std::set<juce::Component*> desktopWindows()
{
    std::set<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        windows.insert (desktop.getComponent (i));
    return windows;
}

/** A window that came onto the desktop after `before` was taken, once it shows. */
juce::Component* newWindow (const std::set<juce::Component*>& before)
{
    juce::Component* found = nullptr;
    pumpUntil ([&] {
        for (auto* w : desktopWindows())
            if (before.count (w) == 0 && w->isShowing() && w->getWidth() > 0)
                found = w;
        return found != nullptr;
    }, 3000);
    juce::Component::SafePointer<juce::Component> shown (found);
    pumpFor (100); // its first paint
    return shown.getComponent();
}

juce::TextButton* buttonCalled (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
}

/** The editor in a window of its own, on the main view. */
struct EditorWindow
{
    EditorWindow() : editor (processor)
    {
        window.setContentNonOwned (&editor, true);
        window.setVisible (true);
        pumpFor (100);
    }
    ~EditorWindow()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        window.clearContentComponent();
    }
    ui::MainView& view() { return *testing_support::childOfType<ui::MainView> (editor); }

    const testing_support::IgnoredXErrors ignoredXErrors;
    BrevoxProcessor processor;
    RigEditor editor;
    juce::DocumentWindow window { "Tarvolen", juce::Colours::black, 0 };
};

/** Opens a menu and keeps its picture. Side by side, other test processes share the display and may take the
    focus, which closes a menu at any moment: the window is held weakly and the menu opened again. */
bool pictureOfMenu (const std::function<void()>& open, const juce::String& name)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const auto before = desktopWindows();
        open();
        juce::Component::SafePointer<juce::Component> menu (newWindow (before));
        if (menu != nullptr)
        {
            const auto picture = menu->createComponentSnapshot (menu->getLocalBounds());
            juce::PopupMenu::dismissAllActiveMenus();
            pumpFor (100);
            testing_support::saveTestArtefact (picture, name + ".png");
            return true;
        }
        juce::PopupMenu::dismissAllActiveMenus();
        pumpFor (100);
    }
    return false;
}

TEST (MainViewWindows, PresetAndOptionsMenus)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    EditorWindow app;
    keepPicture (app.editor, "main-view-in-editor");
    // The menus' contents are checked headless; here only their pictures are taken, which needs the focus.
    for (const auto& [open, name] : { std::pair<std::function<void()>, const char*> { [&] { testing_support::clickPresetBox (testing_support::headerOf (app.view())); }, "main-view-preset-menu" },
                                      std::pair<std::function<void()>, const char*> { [&] { testing_support::headerOf (app.view()).key (ui::HeaderBar::Key::options).onClick(); }, "main-view-options-menu" } })
        if (! pictureOfMenu (open, name))
            GTEST_SKIP() << "another process on the display kept the focus: no picture of " << name;
}

TEST (MainViewWindows, SaveAsAsksForANameAndBeforeReplacing)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    EditorWindow app;
    auto& view = app.view();
    const auto name = "Teste " + juce::String ((juce::int64) getpid());
    const auto file = tv::PresetLibrary::presetFolder().getChildFile (name + ".json");
    file.deleteFile();

    // A new rig has no file: the save key asks for a name, offering the rig's.
    ui::MainViewProbe { view }.presetActions().save();
    ASSERT_NE (testing_support::presetNameDialog(), nullptr);
    auto* field = testing_support::presetNameDialog()->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "Novo preset");
    pumpFor (150);
    keepPicture (*testing_support::presetNameDialog(), "main-view-save-as-dialog");

    // A blank name does nothing.
    field->setText ("   ");
    testing_support::answerPresetNameDialog (1);
    EXPECT_EQ (testing_support::presetNameDialog(), nullptr);
    EXPECT_EQ (app.processor.parts().presets.getCurrentPresetFile(), juce::File());

    ui::PresetActionsProbe { ui::MainViewProbe { view }.presetActions() }.choosePresetItem (ui::PresetActions::saveAsItem, {});
    testing_support::presetNameDialog()->getTextEditor ("name")->setText (name);
    testing_support::presetNameDialog()->exitModalState (1);
    ASSERT_TRUE (pumpUntil ([&] { return file.existsAsFile(); }, 30000));
    EXPECT_EQ (app.processor.parts().presets.getCurrentPresetFile(), file);
    EXPECT_EQ (app.processor.parts().rig.getName(), name);
    const auto saved = file.loadFileAsString();

    // The same name again: the question, and "Cancelar" keeps the file as it was.
    app.processor.parts().rig.addBlock ({ 1, 0, 6 }, "dly_digital");
    ui::PresetActionsProbe { ui::MainViewProbe { view }.presetActions() }.choosePresetItem (ui::PresetActions::saveAsItem, {});
    EXPECT_EQ (testing_support::presetNameDialog()->getTextEditor ("name")->getText(), name);
    testing_support::presetNameDialog()->exitModalState (1);
    auto* question = [&] {
        juce::AlertWindow* found = nullptr;
        pumpUntil ([&] { return (found = testing_support::frontModal<juce::AlertWindow>()) != nullptr && found->getTextEditor ("name") == nullptr; }, 30000);
        return found;
    }();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), ui::tr ("Substituir preset?"));
    pumpFor (150);
    keepPicture (*question, "main-view-overwrite-question");
    auto* cancel = buttonCalled (*question, ui::tr ("Cancelar"));
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return testing_support::frontModal<juce::AlertWindow>() == nullptr; }, 30000));
    pumpFor (100);
    EXPECT_EQ (file.loadFileAsString(), saved);

    // The name in other capitals would set a second preset beside the first: the question, and "Cancelar" makes
    // none.
    const auto twin = tv::PresetLibrary::presetFolder().getChildFile (name.toUpperCase() + ".json");
    ui::PresetActionsProbe { ui::MainViewProbe { view }.presetActions() }.choosePresetItem (ui::PresetActions::saveAsItem, {});
    testing_support::presetNameDialog()->getTextEditor ("name")->setText (name.toUpperCase());
    testing_support::presetNameDialog()->exitModalState (1);
    juce::AlertWindow* twinQuestion = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (twinQuestion = testing_support::frontModal<juce::AlertWindow>()) != nullptr
                                         && twinQuestion->getTextEditor ("name") == nullptr; }, 30000));
    EXPECT_EQ (twinQuestion->getName(), ui::tr ("Salvar preset como"));
    keepPicture (*twinQuestion, "main-view-case-twin-question");
    auto* cancelTwin = buttonCalled (*twinQuestion, ui::tr ("Cancelar"));
    ASSERT_NE (cancelTwin, nullptr);
    cancelTwin->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return testing_support::frontModal<juce::AlertWindow>() == nullptr; }, 30000));
    pumpFor (100);
    EXPECT_FALSE (twin.existsAsFile());
    EXPECT_EQ (app.processor.parts().presets.getCurrentPresetFile(), file);
    twin.deleteFile();
    file.deleteFile();
}

// Keys pressed on the display, as the player types: the name field has the keyboard the moment the dialog opens,
// and Return saves under the name typed, not under the rig's.
TEST (MainViewWindows, SaveAsTakesTheTypedNameAndReturnSaves)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    EditorWindow app;
    auto& view = app.view();
    const auto name = "typed " + juce::String ((juce::int64) getpid());
    const auto typed = tv::PresetLibrary::presetFolder().getChildFile (name + ".json");
    const auto offered = tv::PresetLibrary::presetFolder().getChildFile ("Novo preset.json");
    typed.deleteFile();
    offered.deleteFile();

    ui::MainViewProbe { view }.presetActions().save();
    ASSERT_NE (testing_support::presetNameDialog(), nullptr);
    juce::Component::SafePointer<juce::AlertWindow> dialog (testing_support::presetNameDialog());
    ASSERT_TRUE (pumpUntil ([&] { return dialog != nullptr && dialog->isShowing() && dialog->getPeer() != nullptr
                                         && dialog->getPeer()->isFocused(); }, 3000))
        << "another process on the display kept the focus";
    EXPECT_TRUE (dialog->getTextEditor ("name")->hasKeyboardFocus (false));

    ASSERT_TRUE (testing_support::typeOnDisplay (name));
    pumpFor (200);
    ASSERT_TRUE (testing_support::pressReturnOnDisplay());
    EXPECT_TRUE (pumpUntil ([&] { return typed.existsAsFile(); }, 30000));
    EXPECT_FALSE (offered.existsAsFile());
    EXPECT_EQ (app.processor.parts().rig.getName(), name);
    typed.deleteFile();
    offered.deleteFile();
}

TEST (MainViewWindows, OpenChooserStartsInThePresetFolder)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    EditorWindow app;
    auto& view = app.view();
    const auto before = desktopWindows();
    ui::PresetActionsProbe { ui::MainViewProbe { view }.presetActions() }.choosePresetItem (ui::PresetActions::openItem, {});
    ASSERT_NE (ui::PresetActionsProbe { ui::MainViewProbe { view }.presetActions() }.chooser(), nullptr);
    auto* dialog = newWindow (before);
    ASSERT_NE (dialog, nullptr) << "no platform dialog here: JUCE's own one shows";
    keepPicture (*dialog, "main-view-open-chooser");
    auto* box = dynamic_cast<juce::FileChooserDialogBox*> (dialog);
    ASSERT_NE (box, nullptr);
    box->exitModalState (0);
    pumpFor (100);
    EXPECT_EQ (app.processor.parts().presets.getCurrentPresetFile(), juce::File());
}
} // namespace

namespace
{
/** Every bubble showing, on the desktop or inside the component. */
std::vector<juce::BubbleComponent*> bubblesShowing (juce::Component& inside)
{
    std::vector<juce::BubbleComponent*> found;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
        if (auto* bubble = dynamic_cast<juce::BubbleComponent*> (&c); bubble != nullptr && bubble->isShowing())
            found.push_back (bubble);
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (inside);
    for (auto* window : desktopWindows())
        walk (*window);
    return found;
}

TEST (MainViewWindows, OnScreenALevelKnobsTooltipIsReadableOverItsValueBubble)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    EditorWindow w;
    w.editor.setSize (1240, 860); // the whole window on xvfb-run's screen
    w.window.setTopLeftPosition (0, 0);
    // JUCE shows tips only while one of the program's windows is active.
    if (! pumpUntil ([&] {
            if (! w.window.hasKeyboardFocus (true))
                w.window.toFront (true);
            return juce::Process::isForegroundProcess();
        }, 5000))
        GTEST_SKIP() << "the window never became active";
    // The editor holds a tooltip window only while the pointer is over it.
    const auto tip = [&w] { return testing_support::childOfType<juce::TooltipWindow> (w.editor); };
    const auto tipShown = [&tip] { return tip() != nullptr && tip()->isVisible(); };
    // The move is handed to the window as X would hand it: a warp's motion may come late to a test process.
    const auto pointTo = [&w] (juce::Point<int> onScreen) {
        juce::Desktop::setMousePosition (onScreen);
        if (auto* peer = w.window.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (onScreen.toFloat()),
                                    juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };

    for (auto* strip : { &testing_support::inputStripOf (w.view()), &testing_support::outputStripOf (w.view()) })
    {
        const char* side = strip == &testing_support::inputStripOf (w.view()) ? "input" : "output";
        SCOPED_TRACE (side);
        // The bubble goes two seconds after the last move, and the tip when the pointer has rested long enough,
        // either of which a loaded machine may outlast before the picture is taken: the hover is tried again until
        // both show and the picture holds the tip.
        juce::Image picture, shown, own;
        for (int attempt = 0; attempt < 4 && own.isNull(); ++attempt)
        {
            const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
            pointTo (screen.getBottomRight() - juce::Point<int> (2, 2));
            ASSERT_TRUE (pumpUntil ([&] { return ! tipShown() && bubblesShowing (w.editor).empty(); }, 3000));
            pumpFor (400);
            pointTo (testing_support::gainKnobOf (*strip).getScreenBounds().getCentre());
            ASSERT_TRUE (pumpUntil ([&] { return tipShown(); }, 3000)) << "no tip";
            if (bubblesShowing (w.editor).empty())
                continue;
            pumpFor (150);
            // What X shows where the tip is: the tip's own picture, not a bubble's square over it.
            picture = testing_support::grabWindow (w.window);
            ASSERT_TRUE (picture.isValid());
            if (! tipShown() || bubblesShowing (w.editor).empty())
                continue;
            const auto area = w.window.getLocalArea (&w.editor, tip()->getBounds());
            if (area.isEmpty())
                continue;
            shown = picture.getClippedImage (area);
            own = tip()->createComponentSnapshot (tip()->getLocalBounds());
        }
        ASSERT_FALSE (own.isNull()) << "the tip and the value bubble never showed together";
        EXPECT_GT (testing_support::shareAlike (shown, own, 12), 0.9);
        testing_support::saveTestArtefact (picture, juce::String ("level-knob-tooltip-") + side + ".png");
    }
}
} // namespace
