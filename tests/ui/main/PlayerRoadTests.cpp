// The player's road through the main view on a real display (run under xvfb-run): real mouse and key events
// through the window's peer, the real captures of the shared test data, a picture per step.
#include "app/BrevoxProcessor.h"
#include "services/settings/AppSettings.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/browser/BrowserProbe.h"
#include "tests/ui/browser/BrowserReading.h"
#include "tests/ui/grid/GridHarness.h"
#include "tests/ui/main/HeaderReading.h"
#include "tests/ui/main/MainViewChildren.h"
#include "tests/ui/main/MainViewProbe.h"
#include "tests/ui/main/PresetNameDialog.h"
#include "tests/ui/panel/CardControls.h"
#include "tests/ui/support/PaintProbe.h"
#include "tests/ui/support/RigFonts.h"
#include "tests/ui/support/XErrors.h"
#include "ui/panel/BlockPanel.h"
#include "ui/grid/GridView.h"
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

/** Mouse and keys as the window system hands them to the window: through its peer. */
struct Player
{
    explicit Player (juce::Component& window) : top (window) {}

    juce::ComponentPeer& peer() { return *top.getPeer(); }

    void send (juce::Point<float> at, juce::ModifierKeys mods)
    {
        time += 30;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, 0.0f, 0.0f, time);
    }

    /** A left click on `c` at its local point; far apart in time, so two clicks never make a double click. */
    void click (juce::Component& c, juce::Point<int> local)
    {
        const auto at = top.getLocalPoint (&c, local.toFloat());
        time += 1000;
        send (at, {});
        send (at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        send (at, {});
        pumpFor (60);
    }

    /** Presses on `c` at `from`, moves in steps to `to` and lets go there. */
    void drag (juce::Component& c, juce::Point<int> from, juce::Point<int> to)
    {
        const auto a = top.getLocalPoint (&c, from.toFloat()), b = top.getLocalPoint (&c, to.toFloat());
        time += 1000;
        const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);
        send (a, {});
        send (a, held);
        for (int i = 1; i <= 10; ++i)
            send (a + (b - a) * ((float) i / 10.0f), held);
        send (b, {});
        pumpFor (60);
    }

    juce::Component& top;
    juce::int64 time = juce::Time::currentTimeMillis();
};

void keepPicture (juce::Component& c, const juce::String& name)
{
    testing_support::saveTestArtefact (c.createComponentSnapshot (c.getLocalBounds()), name + ".png");
}

/** The newest pop-up menu window on the desktop, once one shows. */
juce::Component* openMenuWindow (const std::function<void()>& open)
{
    auto& desktop = juce::Desktop::getInstance();
    std::set<juce::Component*> before;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        before.insert (desktop.getComponent (i));
    open();
    juce::Component* found = nullptr;
    pumpUntil ([&] {
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); before.count (c) == 0 && c->isShowing())
                found = c;
        return found != nullptr;
    }, 3000);
    juce::Component::SafePointer<juce::Component> shown (found);
    pumpFor (80);
    return shown.getComponent();
}

/** Key presses for a window that may go while they run (another process on the display can take the focus,
    which closes a menu): false when it went. */
bool press (juce::Component& c, const juce::KeyPress& key, int times = 1)
{
    juce::Component::SafePointer<juce::Component> target (&c);
    for (int i = 0; i < times; ++i)
    {
        if (target == nullptr)
            return false;
        target->keyPressed (key);
        pumpFor (30);
    }
    return true;
}

juce::Point<int> centreOf (ui::GridView& grid, rig::Cell cell)
{
    return testing_support::tileCentreIn (grid, cell).roundToInt();
}

/** The browser row's centre in the browser, from its index in the list. */
juce::Point<int> rowCentre (ui::Browser& browser, int row)
{
    auto& list = testing_support::rowListOf (browser);
    list.scrollToEnsureRowIsOnscreen (row);
    pumpFor (30);
    return browser.getLocalPoint (&list, list.getRowPosition (row, true).getCentre());
}

TEST (PlayerRoad, PickLoadTurnSaveStartOverAndReopen)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const testing_support::IgnoredXErrors ignoredXErrors;
    const juce::File captures (juce::String (TARVOLEN_TESTDATA) + "/nam");
    services::appSettings().setValue (services::settingKeys::namFolder, captures.getFullPathName());
    const auto presetFile = tv::PresetLibrary::presetFolder().getChildFile ("Teste.json");
    presetFile.deleteFile();

    BrevoxProcessor processor;
    RigEditor editor (processor);
    juce::DocumentWindow window ("Tarvolen", juce::Colours::black, 0);
    window.setContentNonOwned (&editor, true);
    window.setVisible (true);
    pumpFor (200);
    auto& view = *testing_support::childOfType<ui::MainView> (editor);
    auto& grid = testing_support::gridOf (view);
    auto& browser = testing_support::browserOf (view);
    auto& rigRef = processor.parts().rig;
    Player player (window);
    keepPicture (editor, "road-0-start");

    // 1. A catalogue row into a free cell: the cell, then the category, then the row.
    const rig::Cell freeCell { 0, 0, 2 };
    ASSERT_EQ (rigRef.blockAt ({ 0, 0, 2 }), nullptr);
    player.click (grid, centreOf (grid, freeCell));
    ASSERT_EQ (grid.getSelection().cell, freeCell);
    player.click (browser, testing_support::categoryPlaceOf (browser, ui::tr (rig::categoryName (rig::Category::delay))));
    ASSERT_EQ (browser.shownCategory(), rig::Category::delay);
    const int tape = testing_support::rowIndexOf (browser, ui::tr ("Tape Delay"));
    ASSERT_GE (tape, 0);
    player.click (browser, rowCentre (browser, tape));
    ASSERT_NE (rigRef.blockAt ({ 0, 0, 2 }), nullptr);
    EXPECT_EQ (rigRef.blockAt ({ 0, 0, 2 })->type().id, "dly_tape");
    EXPECT_EQ (grid.getSelection().cell, freeCell);
    keepPicture (editor, "road-1-picked-tape-delay");

    // 2. A capture by its row, into the starter's capture block.
    player.click (grid, centreOf (grid, { 0, 0, 0 }));
    ASSERT_EQ (browser.shownCategory(), rig::Category::namAmplifiers);
    const auto captureFile = captures.getChildFile ("feather.nam");
    ui::BrowserProbe { browser }.showScannedFiles();
    const int feather = testing_support::rowIndexOf (browser, captureFile.getFileNameWithoutExtension());
    ASSERT_GE (feather, 0);
    player.click (browser, rowCentre (browser, feather));
    auto* capture = rigRef.blockAt ({ 0, 0, 0 });
    ASSERT_TRUE (pumpUntil ([&] { return capture->getLoadedFile() == captureFile; }, 10000)) << processor.parts().status.text();
    keepPicture (editor, "road-2-capture-loaded");

    // 3. A knob of the tape delay, turned upwards.
    player.click (grid, centreOf (grid, freeCell));
    juce::Slider* knob = nullptr;
    for (auto* c : testing_support::cardControls (testing_support::blockPanelOf (view)))
        if (auto* k = dynamic_cast<juce::Slider*> (c); k != nullptr && k->isVisible() && testing_support::paramOf (*k) >= 0)
        {
            knob = k;
            break;
        }
    ASSERT_NE (knob, nullptr);
    auto* tapeDelay = rigRef.blockAt ({ 0, 0, 2 });
    const int param = testing_support::paramOf (*knob);
    const float before = tapeDelay->value (param);
    const auto middle = knob->getLocalBounds().getCentre();
    player.drag (*knob, middle, middle.translated (0, -60));
    const float turned = tapeDelay->value (param);
    EXPECT_NE (turned, before);
    keepPicture (editor, "road-3-knob-turned");

    // 4. Saved as "Teste" through the name dialog: the save key, Ctrl+A, the name, Return.
    player.click (view, testing_support::headerOf (view).key (ui::HeaderBar::Key::save).getBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return testing_support::presetNameDialog() != nullptr; }, 2000));
    auto& dialog = *testing_support::presetNameDialog(); // a modal dialog: the focus going elsewhere does not close it
    auto* field = dialog.getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    press (*field, juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    for (const auto c : juce::String ("Teste"))
        press (*field, juce::KeyPress (c, {}, c));
    keepPicture (dialog, "road-4-save-as-teste");
    press (dialog, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&] { return presetFile.existsAsFile(); }, 3000));
    EXPECT_EQ (rigRef.getName(), "Teste");
    keepPicture (editor, "road-4-saved");

    // 5. "Novo preset" from the preset menu: its first item. Other test processes on the display may take the
    //    focus, which closes an open menu: a step that lost its menu starts again.
    const auto openPresetMenu = [&] {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpFor (50);
        return juce::Component::SafePointer<juce::Component> (openMenuWindow ([&] { player.click (view, testing_support::headerPresetBox.getCentre()); }));
    };
    bool chosen = false;
    for (int attempt = 0; attempt < 5 && ! chosen; ++attempt)
    {
        auto menu = openPresetMenu();
        if (menu == nullptr)
            continue;
        keepPicture (*menu, "road-5-preset-menu");
        chosen = press (*menu, juce::KeyPress (juce::KeyPress::downKey)) && menu != nullptr
              && press (*menu, juce::KeyPress (juce::KeyPress::returnKey));
    }
    ASSERT_TRUE (chosen);
    ASSERT_TRUE (pumpUntil ([&] { return rigRef.blockAt ({ 0, 0, 2 }) == nullptr; }, 3000));
    EXPECT_EQ (processor.parts().presets.getCurrentPresetFile(), juce::File());
    EXPECT_TRUE (testing_support::presetBoxText (testing_support::headerOf (view)).startsWith ("--"));
    pumpFor (120);
    keepPicture (editor, "road-5-new-preset");

    // 6. "Teste" again from the preset menu's list.
    const int index = processor.parts().presets.getPresetList().indexOf (presetFile);
    ASSERT_GE (index, 0);
    chosen = false;
    for (int attempt = 0; attempt < 5 && ! chosen; ++attempt)
    {
        auto menu = openPresetMenu();
        if (menu == nullptr || ! press (*menu, juce::KeyPress (juce::KeyPress::downKey), 5) || menu == nullptr) // to "Presets"
            continue;
        juce::Component::SafePointer<juce::Component> submenu (openMenuWindow ([&] {
            if (menu != nullptr)
                press (*menu, juce::KeyPress (juce::KeyPress::rightKey));
        }));
        // A submenu opened by key starts on its first item.
        if (submenu == nullptr || ! press (*submenu, juce::KeyPress (juce::KeyPress::downKey), index) || submenu == nullptr)
            continue;
        keepPicture (*submenu, "road-6-presets-submenu");
        chosen = press (*submenu, juce::KeyPress (juce::KeyPress::returnKey));
    }
    ASSERT_TRUE (chosen);
    ASSERT_TRUE (pumpUntil ([&] { return processor.parts().presets.getCurrentPresetFile() == presetFile; }, 3000));

    ASSERT_NE (rigRef.blockAt ({ 0, 0, 2 }), nullptr);
    EXPECT_EQ (rigRef.blockAt ({ 0, 0, 2 })->type().id, "dly_tape");
    EXPECT_FLOAT_EQ (rigRef.blockAt ({ 0, 0, 2 })->value (param), turned);
    auto* reopened = rigRef.blockAt ({ 0, 0, 0 });
    ASSERT_NE (reopened, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return reopened->getLoadedFile() == captureFile; }, 10000)) << processor.parts().status.text();
    pumpFor (120);
    keepPicture (editor, "road-6-reopened");

    window.clearContentComponent();
    presetFile.deleteFile();
    services::appSettings().removeValue (services::settingKeys::namFolder);
}
} // namespace
