// The stage view in a real window: what X shows of it in each foot mode, kept as pictures for a reviewer.
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/stage/GigViewHarness.h"
#include "tests/ui/support/ScreenGrab.h"
#include "tests/ui/support/XErrors.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::GigViewTest;
using testing_support::mouseEvent;

using GigViewWindow = GigViewTest;

TEST_F (GigViewWindow, EachFootModeOnScreen)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "the window needs a display (run under xvfb-run)";
    const testing_support::IgnoredXErrors ignoredXErrors;
    const auto files = savePresets (3);
    ASSERT_EQ (p.presets.loadPreset (files[1]), juce::String());
    // FS 1 the delay, FS 2 the capture with a chosen colour, FS 3 only moves the hall's mix, FS 7 the cabinet.
    p.rig.assignFootswitch (0, block (2).uid);
    p.rig.assignFootswitch (1, block (0).uid);
    p.rig.footswitchColours[1] = 0xffa78bfa;
    p.rig.setFootswitchFunctions (2, {}, { { block (3).uid, "mix", 15.0f, 40.0f } });
    p.rig.assignFootswitch (6, block (1).uid);
    p.rig.sceneNames[2] = "Solo";
    block (2).on = false;
    p.clock.prepare (48000.0);
    p.tempo.restore (120.0, false);
    p.tempo.readTempo (nullptr, true); // publishes 120 as the tempo in use
    p.clock.advance (48000);

    view->setTopLeftPosition (0, 0);
    view->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    view->setVisible (true);

    const auto clickAt = [&] (juce::Point<int> at) {
        const auto now = juce::Time::getCurrentTime();
        view->mouseDown (mouseEvent (*view, at, false, now, now));
        view->mouseUp (mouseEvent (*view, at, false, now, now + juce::RelativeTime::milliseconds (80)));
    };
    const auto shoot = [&] (const juce::String& name) {
        view->refreshButtons();
        const auto headless = view->createComponentSnapshot (view->getLocalBounds());
        juce::Image shown;
        EXPECT_TRUE (testcat::pumpUntil ([&] {
            shown = testing_support::grabWindow (*view);
            return shown.isValid() && testing_support::shareAlike (shown, headless, 3) > 0.99;
        }, 5000)) << name;
        ASSERT_TRUE (shown.isValid());
        testing_support::saveTestArtefact (shown, "gig-view-" + name + ".png");
    };

    setMode (tv::Footswitches::stomp);
    clickAt (view->cardBounds (0).getCentre()); // the delay comes on and glows
    EXPECT_TRUE (block (2).on.load());
    shoot ("stomp");

    view->modeButtons[1].triggerClick();
    testcat::pumpUntil ([&] { return p.footswitches.getFootMode() == tv::Footswitches::scene; }, 1000);
    clickAt (view->cardBounds (1).getCentre());
    EXPECT_EQ (juce::roundToInt (p.controls.rawScene()), 1);
    shoot ("scene");

    view->renameButton.onClick();
    clickAt (view->cardBounds (2).getCentre());
    ASSERT_EQ (view->renameIndex, 2);
    EXPECT_TRUE (view->renameEditor.hasKeyboardFocus (false));
    view->renameEditor.insertTextAtCaret (juce::String::fromUTF8 ("Solo dobrado"));
    shoot ("scene-rename");
    view->renameEditor.onEscapeKey();
    view->renameButton.onClick();

    setMode (tv::Footswitches::preset);
    shoot ("preset");

    view->removeFromDesktop();
}
} // namespace
