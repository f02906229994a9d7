#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/main/MainViewChildren.h"
#include "tests/ui/support/OnScreen.h"
#include "tests/ui/support/PaintProbe.h"
#include "tests/ui/support/UiHarness.h"
#include "tests/ui/support/XErrors.h"
#include "ui/look/Colours.h"
#include "ui/setup/AudioSetupScreen.h"
#include "ui/text/Language.h"
#include "ui/main/MainView.h"
#include "ui/RigEditor.h"
#include "ui/text/Translation.h"
#include "tests/ui/support/ScreenGrab.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using testcat::pumpFor;
using testcat::pumpUntil;
using testing_support::childOfType;
using testing_support::SessionWithProcessor;

ui::MainView* mainViewOf (RigEditor& editor) { return childOfType<ui::MainView> (editor); }
ui::AudioSetupScreen* setupScreenOf (RigEditor& editor) { return childOfType<ui::AudioSetupScreen> (editor); }

juce::TextButton* buttonNamed (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

bool isRigLookAndFeel (juce::LookAndFeel& lf) { return dynamic_cast<ui::RigLookAndFeel*> (&lf) != nullptr; }

TEST (RigEditor, StartsOnTheSetupScreenAndShowsTheMainViewOnceConfirmed)
{
    SessionWithProcessor app;
    RigEditor editor (app.processor, app.host());
    auto* setup = setupScreenOf (editor);
    auto* main = mainViewOf (editor);
    ASSERT_NE (setup, nullptr);
    ASSERT_NE (main, nullptr);
    EXPECT_EQ (editor.getWidth(), 1320);
    EXPECT_EQ (editor.getHeight(), 870);
    EXPECT_EQ (setup->getBounds(), editor.getLocalBounds());
    EXPECT_EQ (main->getBounds(), editor.getLocalBounds());
    EXPECT_EQ (editor.getIndexOfChildComponent (setup), 1); // in front of the main view

    // The first frame already shows the setup screen.
    EXPECT_TRUE (setup->isVisible());
    EXPECT_FALSE (main->isVisible());

    auto* play = buttonNamed (*setup, ui::tr ("Play"));
    ASSERT_NE (play, nullptr);
    play->onClick();
    EXPECT_FALSE (app.session.isSetupRequested());
    EXPECT_FALSE (app.processor.parts().road.isOutputCut());
    // The session's word of the change swaps the views.
    EXPECT_TRUE (pumpUntil ([&] { return main->isVisible(); }, 30000));
    EXPECT_FALSE (setup->isVisible());

    // The main view's audio button brings the setup screen back at once.
    int notifications = 0;
    app.session.setOnChange ([&] { ++notifications; });
    auto* audio = &testing_support::headerOf (*main).key (ui::HeaderBar::Key::status);
    EXPECT_TRUE (audio->isVisible());
    audio->onClick();
    EXPECT_TRUE (app.session.isSetupRequested());
    EXPECT_EQ (notifications, 1);
    EXPECT_TRUE (setup->isVisible());
    EXPECT_FALSE (main->isVisible());
    pumpFor (250);
    EXPECT_TRUE (setup->isVisible());
    EXPECT_FALSE (main->isVisible());
}

TEST (RigEditor, WithoutASessionThereIsNoSetupScreen)
{
    BrevoxProcessor processor;
    RigEditor editor (processor);
    EXPECT_EQ (setupScreenOf (editor), nullptr);
    auto* main = mainViewOf (editor);
    ASSERT_NE (main, nullptr);
    EXPECT_TRUE (main->isVisible());
    EXPECT_FALSE (testing_support::headerOf (*main).key (ui::HeaderBar::Key::status).isVisible());
    testing_support::headerOf (*main).key (ui::HeaderBar::Key::status).onClick(); // the key hidden, its action still goes nowhere
    EXPECT_TRUE (main->isVisible());
}

TEST (RigEditor, SetupScreenTakesTheFocusFromTheWindowThatShowsIt)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const testing_support::IgnoredXErrors ignoredXErrors;
    SessionWithProcessor app;
    RigEditor editor (app.processor, app.host());
    // Like the standalone window: built hidden around the editor, then shown. The window wants the focus itself.
    juce::DocumentWindow window ("Tarvolen", juce::Colours::black, 0);
    window.setContentNonOwned (&editor, true);
    window.setVisible (true);
    auto* setup = setupScreenOf (editor);
    EXPECT_TRUE (pumpUntil ([&] {
        if (! window.hasKeyboardFocus (true))
            window.toFront (true);
        return setup->hasKeyboardFocus (true);
    }, 5000));
    EXPECT_TRUE (setup->hasKeyboardFocus (false));
    window.clearContentComponent();
}

// A press on Play that the player lets go of a moment later plays, whatever the start does to the window in that
// moment: the window manager framing it (which moves it under the pointer), the window taking the focus (the setup
// screen takes it from the window), a dialog up for a moment, the interface opened again, or the window built anew
// (JUCE does so for a new title bar, resizing or scale). The press and the release reach the window as X would
// hand them, the pointer on the screen where they say.
TEST (RigEditor, OnScreenAPressOnPlayPlaysWhateverTheStartDoesBeforeItsRelease)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const testing_support::IgnoredXErrors ignoredXErrors;
    struct Case
    {
        const char* name;
        std::function<void (juce::DocumentWindow&, SessionWithProcessor&)> meanwhile;
    };
    const Case cases[] = {
        { "nothing", [] (juce::DocumentWindow&, SessionWithProcessor&) {} },
        { "the window framed", [] (juce::DocumentWindow& w, SessionWithProcessor&) { w.setTopLeftPosition (w.getX() + 4, w.getY() + 40); } },
        { "the window takes the focus", [] (juce::DocumentWindow& w, SessionWithProcessor&) { w.toFront (true); w.grabKeyboardFocus(); } },
        { "a dialog up a moment", [] (juce::DocumentWindow&, SessionWithProcessor&) {
              juce::Component dialog;
              dialog.setSize (10, 10);
              dialog.enterModalState (false);
              testcat::pumpFor (30);
              dialog.exitModalState (0);
          } },
        { "the interface opened again", [] (juce::DocumentWindow&, SessionWithProcessor& a) { a.open ("Fake 1", 48000.0, 256); } },
        { "the window built anew", [] (juce::DocumentWindow& w, SessionWithProcessor&) { w.setUsingNativeTitleBar (! w.isUsingNativeTitleBar()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SessionWithProcessor app;
        app.plugIn ("Fake 1");
        app.open ("Fake 1");
        RigEditor editor (app.processor, app.host());
        juce::DocumentWindow window ("Tarvolen", juce::Colours::black, 0);
        window.setContentNonOwned (&editor, true);
        window.setTopLeftPosition (0, 0);
        window.setVisible (true);
        auto* setup = setupScreenOf (editor);
        auto* play = buttonNamed (*setup, ui::tr ("Play"));
        ASSERT_NE (play, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return window.getPeer() != nullptr && play->isShowing(); }, 5000));
        ASSERT_TRUE (app.session.isSetupRequested());

        // In the lower half of the key, where a frame's title bar moves the window's key from under the pointer.
        const auto onScreen = play->getScreenBounds().getCentre().toFloat() + juce::Point<float> (0.0f, 15.0f);
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        const auto send = [&] (juce::ModifierKeys buttons) {
            if (auto* peer = window.getPeer())
                peer->handleMouseEvent (mouse, peer->globalToLocal (onScreen), buttons, buttons.isAnyMouseButtonDown() ? 1.0f : 0.0f,
                                        0.0f, juce::Time::currentTimeMillis());
        };
        juce::Desktop::setMousePosition (onScreen.roundToInt());
        pumpUntil ([&] { return juce::Desktop::getMousePosition() == onScreen.roundToInt(); }, 2000);
        send ({});
        send (juce::ModifierKeys::leftButtonModifier);
        pumpFor (20);
        c.meanwhile (window, app);
        pumpFor (100);
        send ({});
        EXPECT_TRUE (pumpUntil ([&] { return ! app.session.isSetupRequested(); }, 2000)) << "the press on Play did not play";
        window.clearContentComponent();
    }
}

TEST (RigEditor, OnScreenTooltipsOfTheHeaderIconsAppearInTheLanguage)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const testing_support::IgnoredXErrors ignoredXErrors;
    BrevoxProcessor processor;
    RigEditor editor (processor);
    juce::DocumentWindow window ("Tarvolen", juce::Colours::black, 0);
    window.setContentNonOwned (&editor, true);
    // xvfb-run's screen is 1280 pixels wide: the header's right end must be on it to be hovered.
    editor.setSize (1240, 860);
    window.setTopLeftPosition (0, 0);
    window.setVisible (true);
    // The window the tips show in is the editor's child while the pointer is over the editor, and none otherwise:
    // away from the editor nothing looks for a tip under the pointer.
    const auto tip = [&editor] { return childOfType<juce::TooltipWindow> (editor); };
    const auto tipShown = [&tip] { return tip() != nullptr && tip()->isVisible(); };
    // JUCE shows tips only while one of the program's windows is active.
    if (! pumpUntil ([&] {
            if (! window.hasKeyboardFocus (true))
                window.toFront (true);
            return juce::Process::isForegroundProcess();
        }, 5000))
        GTEST_SKIP() << "the window never became active";
    // The pointer is moved on the X screen, and the move is handed to the window as X would hand it: X delivers the
    // warp's motion late or not at all to a window of a test process that other windows come and go beside.
    const auto pointTo = [&window] (juce::Point<int> onScreen) {
        juce::Desktop::setMousePosition (onScreen);
        if (auto* peer = window.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    peer->globalToLocal (onScreen.toFloat()), juce::ModifierKeys::currentModifiers,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
    };
    const struct { const char* name; const char* key; } icons[] = {
        { "tuner", "Afinador" },
        { "midi", "MIDI: pedaleira, troca de preset, tap tempo" },
        { "stage", "Gig View: footswitches, cenas e presets em tela cheia" },
        { "options", "Opcoes e ajustes" },
    };
    for (const auto language : { ui::Language::english, ui::Language::spanish, ui::Language::portuguese })
    {
        ui::setLanguage (language);
        ASSERT_TRUE (pumpUntil ([&] { return mainViewOf (editor) != nullptr && mainViewOf (editor)->isShowing(); }, 30000));
        pumpFor (100);
        auto* main = mainViewOf (editor);
        auto& header = testing_support::headerOf (*main);
        using Key = ui::HeaderBar::Key;
        juce::Button* buttons[] = { &header.key (Key::tuner), &header.key (Key::midi), &header.key (Key::stageView), &header.key (Key::options) };
        for (size_t i = 0; i < std::size (icons); ++i)
        {
            const auto text = ui::tr (icons[i].key);
            SCOPED_TRACE (text);
            ASSERT_EQ (buttons[i]->getTooltip(), text);
            // Off the window first, where nothing has a tip, so each tip waits out the delay again.
            const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
            pointTo (screen.getBottomRight() - juce::Point<int> (2, 2));
            ASSERT_TRUE (pumpUntil ([&] { return tip() == nullptr; }, 30000)) << "a tooltip window left behind";
            pumpFor (600); // a tip hidden less than half a second ago would come back at once
            const auto over = buttons[i]->getScreenBounds().getCentre();
            pointTo (over);
            const auto hovered = juce::Time::getMillisecondCounter();
            // A tip shows only while the program is in front: a window of another process on the display may have
            // taken the focus meanwhile, and the pointer is then pointed again once the window is back in front.
            ASSERT_TRUE (pumpUntil ([&] {
                if (! window.hasKeyboardFocus (true))
                {
                    window.toFront (true);
                    pointTo (over);
                }
                return tipShown();
            }, 30000)) << "no tip";
            EXPECT_GE (juce::Time::getMillisecondCounter() - hovered, 500u) << "the tip came before the hover delay";

            // The tip is sized for the text in the current language, below the pointer and inside the editor.
            const auto expected = editor.getLookAndFeel().getTooltipBounds (text, editor.getLocalPoint (nullptr, over),
                                                                            editor.getLocalBounds());
            EXPECT_EQ (tip()->getBounds(), expected);
            // What X shows: the tip drawn over the window, in the tip's colours, once X has drawn it.
            const auto area = window.getLocalArea (&editor, tip()->getBounds()).reduced (2);
            juce::Image picture;
            int tipWidth = -1;
            EXPECT_TRUE (pumpUntil ([&] {
                picture = testing_support::grabWindow (window);
                tipWidth = picture.isValid() ? testing_support::colourBounds (picture, area, ui::colours::control, 4).getWidth() : -1;
                return tipWidth == area.getWidth();
            }, 30000)) << "the tip's colour across " << tipWidth << " of " << area.getWidth() << " pixels";
            if (language == ui::Language::english)
                testing_support::saveTestArtefact (picture, juce::String ("tooltip-") + icons[i].name + ".png");
        }
    }
    window.clearContentComponent();
}

TEST (RigEditor, QuickLanguageChangesRebuildTheMainViewInTheLastLanguage)
{
    SessionWithProcessor app;
    RigEditor editor (app.processor, app.host());
    juce::Component::SafePointer<ui::MainView> before (mainViewOf (editor));
    const auto first = ui::currentLanguage() == ui::Language::english ? ui::Language::portuguese : ui::Language::english;

    ui::setLanguage (first);
    ui::setLanguage (ui::Language::spanish);
    // The rebuild waits for the message loop: the view whose click changed the language is not deleted under it.
    EXPECT_NE (before.getComponent(), nullptr);

    EXPECT_TRUE (pumpUntil ([&] { return before.getComponent() == nullptr; }, 30000));
    pumpFor (50);
    auto* rebuilt = mainViewOf (editor);
    ASSERT_NE (rebuilt, nullptr);
    EXPECT_EQ (ui::currentLanguage(), ui::Language::spanish);
    EXPECT_EQ (testing_support::headerOf (*rebuilt).key (ui::HeaderBar::Key::status).getTooltip(), ui::tr ("Configuracoes do Audio: interface, canais, taxa, buffer e P.A."));
    EXPECT_EQ (testing_support::headerOf (*rebuilt).key (ui::HeaderBar::Key::save).getButtonText(), "Guardar");
    EXPECT_EQ (rebuilt->getBounds(), editor.getLocalBounds());
    // The setup screen stays in front of the new view, which is kept out of sight behind it.
    EXPECT_EQ (editor.getIndexOfChildComponent (setupScreenOf (editor)), 1);
    EXPECT_TRUE (pumpUntil ([&] { return ! rebuilt->isVisible(); }, 30000));
}

TEST (RigEditor, RebuildPostedToAGoneEditorDoesNothing)
{
    BrevoxProcessor processor;
    auto editor = std::make_unique<RigEditor> (processor);
    ui::setLanguage (ui::currentLanguage() == ui::Language::english ? ui::Language::spanish : ui::Language::english);
    editor.reset();
    pumpFor (100);

    RigEditor next (processor);
    EXPECT_NE (mainViewOf (next), nullptr);
}

TEST (RigEditor, LastEditorResetsTheDesktopLookAndFeel)
{
    BrevoxProcessor processor;
    // Fonts resolved before the editor come from the system; JUCE's typeface cache must not keep them.
    EXPECT_NE (juce::Font (14.0f).getTypefacePtr()->getName(), "Manrope");

    auto first = std::make_unique<RigEditor> (processor);
    auto second = std::make_unique<RigEditor> (processor);
    EXPECT_TRUE (isRigLookAndFeel (juce::LookAndFeel::getDefaultLookAndFeel()));
    EXPECT_EQ (&first->getLookAndFeel(), &second->getLookAndFeel());
    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr()->getName(), "Manrope");
    EXPECT_EQ (juce::Font ("TV Title", 14.0f, juce::Font::plain).getTypefacePtr()->getStyle(), "ExtraBold");

    first.reset();
    EXPECT_TRUE (isRigLookAndFeel (juce::LookAndFeel::getDefaultLookAndFeel()));
    second.reset();
    EXPECT_FALSE (isRigLookAndFeel (juce::LookAndFeel::getDefaultLookAndFeel()));
    EXPECT_NE (juce::Font (14.0f).getTypefacePtr()->getName(), "Manrope");
}

TEST (RigEditor, SnapshotsOfBothViews)
{
    SessionWithProcessor app;
    app.processor.parts().status.show (tv::StatusText::of ("Preset carregado:", "Novo preset"));
    RigEditor editor (app.processor, app.host());
    const auto save = [&] (const juce::String& name) {
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
        EXPECT_EQ (image.getWidth(), 1320);
        EXPECT_EQ (image.getHeight(), 870);
        testing_support::saveTestArtefact (image, name);
    };
    save ("rig-editor-setup-screen.png");

    ui::confirmAudioSetup (app.processor.parts().road, app.processor, app.session);
    ASSERT_TRUE (pumpUntil ([&] { return mainViewOf (editor)->isVisible(); }, 30000));
    save ("rig-editor-main-view.png");
}
} // namespace
