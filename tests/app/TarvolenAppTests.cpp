#include "app/WindowPlacement.h"
#include "app/BrevoxProcessor.h"
#include "app/TarvolenApp.h"
#include "tests/app/BrevoxProcessorProbe.h"
#include "tests/app/TarvolenAppProbe.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/services/audio/session/AudioSessionProbe.h"
#include "tests/ui/support/ScreenGrab.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace
{
using testcat::pumpUntil;

// JUCE treats a process that has an application object as a standalone program and then handles X errors
// itself instead of letting Xlib end the process; these tests build their application objects by hand.
juce::JUCEApplicationBase* noApplication() { return nullptr; }
[[maybe_unused]] const bool standaloneProgram = [] {
    juce::JUCEApplicationBase::createInstance = &noApplication;
    // The application opens its audio device as it starts; here it finds none, and the JACK server of the run
    // stays free for the tests that count its clients by name.
    setenv ("JACK_DEFAULT_SERVER", "tarvolen-window-tests-no-server", 1);
    return true;
}();

// A fixed-size editor in place of the views, which this executable does not link.
class SizedEditor : public juce::AudioProcessorEditor
{
public:
    SizedEditor (juce::AudioProcessor& p, int width, int height) : juce::AudioProcessorEditor (p) { setSize (width, height); }
    void paint (juce::Graphics&) override {}
};

/** What the application is handed to build its editors: ones of this size. */
tv::EditorFactory editorsOfSize (int width, int height)
{
    return [width, height] (BrevoxProcessor& p, const tv::EditorHost&) -> juce::AudioProcessorEditor* {
        return new SizedEditor (p, width, height);
    };
}

bool haveDisplay()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

/** The primary display's user area in its own pixels, before any window of a test set the program's scale. */
juce::Rectangle<int> primaryUserArea()
{
    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f) << "left by an earlier program";
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

// How long a window may take to show as it paints itself: the X server and the message loop get to it when the
// machine lets them, which beside sixteen sanitized tests took more than five seconds. Waits end when it shows.
constexpr int onScreenMs = 60000;

/** Whether X shows the window as it paints itself at `scale`: at that size in display pixels, give or take one
    for rounding, and with at least 95 % of the pixels alike (a window just opened may still show what was
    there before). */
bool shownAtScale (juce::Component& window, float scale)
{
    const auto shown = testing_support::grabWindow (window);
    const auto painted = window.createComponentSnapshot (window.getLocalBounds(), true, scale);
    if (! shown.isValid() || std::abs (shown.getWidth() - painted.getWidth()) > 1 || std::abs (shown.getHeight() - painted.getHeight()) > 1)
        return false;
    const auto common = shown.getBounds().getIntersection (painted.getBounds());
    return testing_support::shareAlike (shown.getClippedImage (common), painted.getClippedImage (common), 12) >= 0.95;
}

#define TARVOLEN_REQUIRE_DISPLAY                                                                              \
    if (! haveDisplay())                                                                                      \
        GTEST_SKIP() << "no display: run under xvfb-run";

TEST (TarvolenApp, NamesItself)
{
    tv::TarvolenApp app;
    EXPECT_EQ (app.getApplicationName(), "Tarvolen");
    EXPECT_EQ (app.getApplicationVersion(), "1.4.1");
    EXPECT_TRUE (app.moreThanOneInstanceAllowed());
}

TEST (TarvolenApp, OpensTheEditorAloneInTheWindowAndShutsDownInOrder)
{
    TARVOLEN_REQUIRE_DISPLAY
    const auto editors = editorsOfSize (1320, 870);
    const auto area = primaryUserArea();
    tv::TarvolenApp app { editors };
    const tv::TarvolenAppProbe inside { app };
    app.initialise ({});
    ASSERT_NE (inside.mainWindow(), nullptr);
    auto& window = *inside.mainWindow();

    EXPECT_EQ (window.getName(), "Tarvolen");
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_EQ (window.getBackgroundColour(), juce::Colour (0xff0b0c0f));
    // On a screen smaller than the editor, the editor is shown whole at the scale that fits.
    const auto scale = tv::fittingScale (1320, 870, tv::unsavedWindowPosition, tv::unsavedWindowPosition, 0.0, { area });
    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), scale);
    EXPECT_EQ (window.getBounds().getWidth(), 1320);
    EXPECT_EQ (window.getBounds().getHeight(), 870) << "no input-muted bar above the editor";
    ASSERT_NE (window.getContentComponent(), nullptr);
    EXPECT_EQ (window.getContentComponent()->getLocalBounds(), juce::Rectangle<int> (1320, 870));
    for (auto* child : window.getChildren())
        EXPECT_FALSE (dynamic_cast<juce::TextButton*> (child) != nullptr && child->isVisible()) << "the holder's Options button";

    ASSERT_NE (inside.session(), nullptr);
    const auto& host = BrevoxProcessorProbe { dynamic_cast<BrevoxProcessor&> (*inside.holder()->processor) }.editorHost();
    EXPECT_EQ (host.audioSession, inside.session());
    EXPECT_TRUE (inside.session()->isSetupRequested());
    EXPECT_FALSE ((bool) inside.holder()->getMuteInputValue().getValue());
    EXPECT_TRUE (dynamic_cast<BrevoxProcessor&> (*inside.holder()->processor).parts().road.isOutputCut()) << "silent until confirmed";

    // The holder's dialog: a device switch while it is up is the player's.
    ASSERT_TRUE (host.showAudioSettings);
    host.showAudioSettings();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    EXPECT_TRUE (services::AudioSessionProbe { *inside.session() }.isPlayerChoosing());
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    EXPECT_TRUE (pumpUntil ([&] { return ! services::AudioSessionProbe { *inside.session() }.isPlayerChoosing(); }));

    auto* settings = inside.appProperties().getUserSettings();
    app.shutdown();
    EXPECT_EQ (inside.session(), nullptr);
    EXPECT_EQ (inside.mainWindow(), nullptr);
    EXPECT_TRUE (settings->containsKey ("windowX"));
    EXPECT_TRUE (settings->getFile().existsAsFile());
}

TEST (TarvolenApp, PlacesTheWindowFromTheSavedPosition)
{
    TARVOLEN_REQUIRE_DISPLAY
    struct Case
    {
        const char* name;
        int x, y;
        bool centred;
    };
    const Case cases[] = {
        { "absent", tv::unsavedWindowPosition, tv::unsavedWindowPosition, true },
        { "only one unset", 40, tv::unsavedWindowPosition, true },
        { "off the right and above", 5000, -300, false },
        { "on screen", 30, 40, false },
    };
    const auto editors = editorsOfSize (400, 300);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tv::TarvolenApp app { editors };
        const tv::TarvolenAppProbe inside { app };
        auto* settings = inside.appProperties().getUserSettings();
        for (const auto& [key, value] : { std::pair { "windowX", c.x }, std::pair { "windowY", c.y } })
        {
            if (value == tv::unsavedWindowPosition)
                settings->removeValue (key);
            else
                settings->setValue (key, value);
        }
        app.initialise ({});
        ASSERT_NE (inside.mainWindow(), nullptr);

        const auto bounds = inside.mainWindow()->getBounds();
        const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        // No window manager frames the window here: it keeps the title bar it was placed with in mind.
        if (c.centred)
            EXPECT_LE (tv::assumedWindowFrame.addedTo (bounds).getCentre().getDistanceFrom (area.getCentre()), 1);
        else
            EXPECT_TRUE (area.contains (bounds)) << bounds.toString() << " in " << area.toString();
        if (! c.centred && area.contains (juce::Rectangle<int> (c.x, c.y, 400, 300)))
        {
            EXPECT_EQ (bounds.getPosition(), juce::Point<int> (c.x, c.y));
        }
        app.shutdown();
    }
}

TEST (TarvolenApp, AnEditorLargerThanTheScreenOpensWholeAtAScaleKeptAcrossRuns)
{
    TARVOLEN_REQUIRE_DISPLAY
    const auto area = primaryUserArea();
    const int width = area.getWidth() * 2, height = area.getHeight() * 2;
    const auto editors = editorsOfSize (width, height);
    float firstScale = 0.0f;
    {
        tv::TarvolenApp app { editors };
        const tv::TarvolenAppProbe inside { app };
        app.initialise ({});
        ASSERT_NE (inside.mainWindow(), nullptr);
        auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (inside.mainWindow()->getContentComponent()->getChildComponent (0));
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), width) << "the editor keeps its size and is drawn smaller";
        firstScale = (float) inside.holder()->settings->getDoubleValue (tv::windowScaleKey, 0.0);
        EXPECT_NEAR (firstScale, (area.getHeight() - tv::assumedWindowFrame.getTopAndBottom()) / (double) height, 1e-6);
        EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), firstScale) << "every window at that scale";
        ASSERT_NE (inside.mainWindow()->getPeer(), nullptr);
        const auto shown = inside.mainWindow()->getPeer()->getBounds();
        EXPECT_TRUE (area.contains (shown)) << shown.toString() << " in " << area.toString();
        EXPECT_TRUE (testcat::pumpUntil ([&] { return shownAtScale (*inside.mainWindow(), firstScale); }, onScreenMs))
            << "the whole editor, its bottom right corner included, is in the window; X shows "
            << testing_support::grabWindow (*inside.mainWindow()).getBounds().toString() << " at " << firstScale;
        app.shutdown();
        EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f) << "the scale goes with the window";
    }
    {
        // The next run starts at the kept scale, here one smaller than needed.
        tv::TarvolenApp app { editors };
        const tv::TarvolenAppProbe inside { app };
        inside.appProperties().getUserSettings()->setValue (tv::windowScaleKey, firstScale / 2);
        app.initialise ({});
        ASSERT_NE (inside.mainWindow(), nullptr);
        ASSERT_NE (inside.mainWindow()->getPeer(), nullptr);
        EXPECT_NEAR (inside.mainWindow()->getPeer()->getBounds().getWidth(), width * firstScale / 2, 1.0);
        app.shutdown();
    }
}

TEST (TarvolenApp, DialogsAreShownAtTheEditorsScale)
{
    TARVOLEN_REQUIRE_DISPLAY
    const auto area = primaryUserArea();
    const auto editors = editorsOfSize (area.getWidth() * 2, area.getHeight() * 2);
    tv::TarvolenApp app { editors };
    const tv::TarvolenAppProbe inside { app };
    app.initialise ({});
    ASSERT_NE (inside.mainWindow(), nullptr);
    const auto scale = (float) inside.holder()->settings->getDoubleValue (tv::windowScaleKey, 0.0);
    ASSERT_LT (scale, 0.6f);
    const auto& host = BrevoxProcessorProbe { dynamic_cast<BrevoxProcessor&> (*inside.holder()->processor) }.editorHost();
    ASSERT_TRUE (host.showAudioSettings);

    // JUCE's own file chooser, which the program shows where the system offers none.
    juce::FileChooser chooser ("Tarvolen", juce::File::getSpecialLocation (juce::File::tempDirectory), "*.json", false);
    const struct
    {
        const char* name;
        std::function<void()> open;
    } dialogs[] = {
        { "file chooser", [&] {
             chooser.launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [] (const juce::FileChooser&) {});
         } },
        { "audio and MIDI settings", [&] { host.showAudioSettings(); } },
        { "alert", [] { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Tarvolen", "open"); } },
    };
    for (const auto& d : dialogs)
    {
        SCOPED_TRACE (d.name);
        d.open();
        auto* dialog = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (dialog->isOnDesktop());
        EXPECT_TRUE (testcat::pumpUntil ([&] { return shownAtScale (*dialog, scale); }, onScreenMs))
            << "X shows " << testing_support::grabWindow (*dialog).getBounds().toString() << " for "
            << dialog->getBounds().toString() << " at " << scale;
        testing_support::saveTestArtefact (testing_support::grabWindow (*dialog),
                                           "scaled-dialog-" + juce::String (d.name).replaceCharacter (' ', '-') + ".png");
        // Closed before the next one opens in its place.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        EXPECT_TRUE (testcat::pumpUntil ([closing = juce::Component::SafePointer<juce::Component> (dialog)] {
            return closing == nullptr || ! closing->isShowing();
        }));
        testcat::pumpFor (50);
    }
    app.shutdown();
}

TEST (TarvolenApp, StartsWithDefaultsAndSetsAsideAHolderSettingsFileItCannotRead)
{
    TARVOLEN_REQUIRE_DISPLAY
    const auto editors = editorsOfSize (400, 300);
    tv::TarvolenApp app { editors };
    const tv::TarvolenAppProbe inside { app };
    // 100,000 levels: JUCE's recursive reader would end the process before any window.
    const auto file = inside.appProperties().getStorageParameters().getDefaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const auto text = "<PROPERTIES><VALUE name=\"audioSetup\">" + juce::String::repeatedString ("<a>", 100000)
                      + juce::String::repeatedString ("</a>", 100000) + "</VALUE></PROPERTIES>";
    ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));

    app.initialise ({});
    ASSERT_NE (inside.mainWindow(), nullptr);
    const auto keptAs = file.getSiblingFile (file.getFileName() + ".damaged");
    EXPECT_TRUE (keptAs.loadFileAsString() == text) << "kept whole";
    app.shutdown();
    keptAs.deleteFile();
}

// Last in this file: it stops the message loop, after which no test of this process could pump it.
TEST (TarvolenAppQuit, TermSignalWithADialogOpenSavesClosesAndQuits100MsLater)
{
    TARVOLEN_REQUIRE_DISPLAY
    tv::TarvolenApp app;
    const tv::TarvolenAppProbe inside { app };
    app.initialise ({});
    auto* settings = inside.appProperties().getUserSettings();
    settings->removeValue ("filterState");
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "Tarvolen", "open");
    auto& modal = *juce::ModalComponentManager::getInstance();
    ASSERT_EQ (modal.getNumModalComponents(), 1);

    const auto asked = juce::Time::getMillisecondCounter();
    std::raise (SIGTERM);
    ASSERT_TRUE (pumpUntil ([&] { return settings->containsKey ("filterState"); }));
    EXPECT_EQ (modal.getNumModalComponents(), 0);
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent()) << "the quit waits for the dialogs to go";

    ASSERT_TRUE (pumpUntil ([] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }));
    EXPECT_GE (juce::Time::getMillisecondCounter() - asked, 100u);
    app.shutdown();
    EXPECT_EQ (inside.session(), nullptr);
}
} // namespace
