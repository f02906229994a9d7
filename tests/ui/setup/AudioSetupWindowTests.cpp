#include "tests/app/road/AudioRoadProbe.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/services/audio/session/AudioSessionProbe.h"
#include "tests/ui/setup/SetupControls.h"
#include "tests/ui/support/PaintProbe.h"
#include "tests/ui/support/ScreenGrab.h"
#include "tests/ui/support/UiHarness.h"
#include "tests/ui/support/XErrors.h"
#include "ui/text/Language.h"
#include "ui/RigEditor.h"

#include <gtest/gtest.h>

namespace
{
using testcat::pumpFor;
using testcat::pumpUntil;
using testing_support::SessionWithProcessor;

/** The editor in a real window, as the standalone holder shows it, over a fake interface that has an
    instrument input, three outputs and reports its dropouts. */
struct EditorWindow
{
    EditorWindow()
    {
        ui::setLanguage (ui::Language::portuguese);
        app.world.outputs = { "Solo", "HDMI" };
        app.world.inputs = { "Solo" };
        app.world.inputChannels["Solo"] = { "Mic 1", "Mic 2", "Inst 3", "Line 4" };
        app.world.outputChannels["Solo"] = { "Out 1", "Out 2", "Out 3" };
        app.world.xruns = 2;
        app.session.setupSettings().setLetRing (true);
        app.open ("Solo", 44100.0, 256);
        app.session.interfaceChoices().rebuild();
        window.setContentNonOwned (&editor, true);
        window.setTopLeftPosition (20, 20);
        window.setVisible (true);
    }

    ~EditorWindow()
    {
        services::AudioSessionProbe { app.session }.dropCountdown();
        pumpFor (250); // the session's delayed steps run before it goes
        window.clearContentComponent();
    }

    testing_support::SetupControls probe() { return { *testing_support::childOfType<ui::AudioSetupScreen> (editor) }; }

    /** The editor's picture once the pixel at `spot` has the colour. A snapshot rather than what X shows:
        xvfb-run's default screen is smaller than the editor and has 8-bit colour. */
    juce::Image shownOnceAt (juce::Point<int> spot, juce::Colour colour)
    {
        juce::Image shown;
        pumpUntil ([&] {
            shown = editor.createComponentSnapshot (editor.getLocalBounds());
            return shown.getPixelAt (spot.x, spot.y) == colour;
        }, 10000);
        return shown;
    }

    const testing_support::IgnoredXErrors ignoredXErrors;
    SessionWithProcessor app;
    RigEditor editor { app.processor, app.host() };
    juce::DocumentWindow window { "Tarvolen", juce::Colours::black, 0 };
};

bool noDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty(); }

TEST (AudioSetupWindow, RestartCountdownCoversTheScreen)
{
    if (noDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    EditorWindow w;
    auto p = w.probe();
    ASSERT_TRUE (pumpUntil ([&] { return p.inputBox().getNumItems() == 4; }, 5000));
    EXPECT_EQ (p.inputBox().getSelectedItemIndex(), 0);
    EXPECT_EQ (p.outputBox().getNumItems(), 2);
    p.rate (1).onClick(); // 48 kHz; the buffer stays
    ASSERT_TRUE (w.app.session.countdown().isActive());
    ASSERT_TRUE (pumpUntil ([&] { return p.countdown().isVisible(); }, 2000));

    // The bar's yellow at its left end shows the overlay drawn over the screen.
    const auto shown = w.shownOnceAt ({ 430 + 32 + 4, 285 + 186 }, juce::Colour (0xffffd60a));
    ASSERT_TRUE (shown.isValid());
    testing_support::saveTestArtefact (shown, "audio-setup-countdown.png");
    EXPECT_EQ (w.app.session.countdown().pendingRate(), 48000.0);
    EXPECT_EQ (w.app.session.countdown().pendingBufferSize(), 256);
}

TEST (AudioSetupWindow, LostInterfaceShowsOnTheScreen)
{
    if (noDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    EditorWindow w;
    w.probe().play().onClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! w.probe().screen.isVisible(); }, 2000));

    w.app.unplug ("Solo");
    ASSERT_TRUE (pumpUntil ([&] { return w.app.session.isLost() && w.probe().screen.isVisible(); }, 5000));
    EXPECT_TRUE (tv::AudioRoadProbe { w.app.processor.parts().road }.inputMute());

    const juce::Point<int> light (103, 115); // the device light, at the left of the device's text
    const auto shown = w.shownOnceAt (light, juce::Colour (0xffff453a));
    ASSERT_TRUE (shown.isValid());
    testing_support::saveTestArtefact (shown, "audio-setup-lost-interface.png");
}
} // namespace
