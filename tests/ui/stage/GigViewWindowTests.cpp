// The stage view in a real window: what X shows of it in each foot mode, kept as pictures for a reviewer, and
// what it repaints while nothing moves.
#include "tests/app/BrevoxProcessorProbe.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/stage/GigViewHarness.h"
#include "tests/ui/support/ScreenGrab.h"
#include "tests/ui/support/XErrors.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using testing_support::GigViewTest;
using testing_support::mouseEvent;

using GigViewWindow = GigViewTest;

/** Laid over a view, it is painted wherever the view is, and keeps the box of every paint's clip. */
struct PaintSpy : juce::Component
{
    PaintSpy() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override { clips.push_back (g.getClipBounds()); }
    std::vector<juce::Rectangle<int>> clips;
};

TEST_F (GigViewWindow, EachFootModeOnScreen)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "the window needs a display (run under xvfb-run)";
    const testing_support::IgnoredXErrors ignoredXErrors;
    const auto files = savePresets (3);
    ASSERT_TRUE (p.parts().presets.loadPreset (files[1]).isEmpty());
    // FS 1 the delay, FS 2 the capture with a chosen colour, FS 3 only moves the hall's mix, FS 7 the cabinet.
    p.parts().rig.assignFootswitch (0, block (2).uid());
    p.parts().rig.assignFootswitch (1, block (0).uid());
    p.parts().rig.setFootswitchColour (1, 0xffa78bfa);
    p.parts().rig.setFootswitchFunctions (2, {}, { { block (3).uid(), "mix", 15.0f, 40.0f } });
    p.parts().rig.assignFootswitch (6, block (1).uid());
    p.parts().rig.setSceneName (2, "Solo");
    block (2).setLiveOn (false);
    auto& clock = BrevoxProcessorProbe { p }.clock();
    clock.prepare (48000.0);
    p.parts().tempo.restore (120.0, false);
    p.parts().tempo.readTempo (nullptr, true); // publishes 120 as the tempo in use
    clock.advance (48000);

    view->setTopLeftPosition (0, 0);
    view->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    view->setVisible (true);

    const auto clickAt = [&] (juce::Point<int> at) {
        const auto now = juce::Time::getCurrentTime();
        view->mouseDown (mouseEvent (*view, at, false, now, now));
        view->mouseUp (mouseEvent (*view, at, false, now, now + juce::RelativeTime::milliseconds (80)));
    };
    const auto shoot = [&] (const juce::String& name) {
        view->timerCallback();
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
    clickAt (cardBox (0).getCentre()); // the delay comes on and glows
    EXPECT_TRUE (block (2).isOn());
    shoot ("stomp");

    modeButton (1).triggerClick();
    testcat::pumpUntil ([&] { return p.parts().footswitches.getFootMode() == tv::Footswitches::scene; }, 10000);
    clickAt (cardBox (1).getCentre());
    EXPECT_EQ (juce::roundToInt (p.parts().controls.rawScene()), 1);
    shoot ("scene");

    renameButton().onClick();
    clickAt (cardBox (2).getCentre());
    ASSERT_EQ (renameTarget(), 2);
    EXPECT_TRUE (renamingField().renameEditor().hasKeyboardFocus (false));
    renamingField().renameEditor().insertTextAtCaret (juce::String::fromUTF8 ("Solo dobrado"));
    shoot ("scene-rename");
    renamingField().renameEditor().onEscapeKey();
    renameButton().onClick();

    setMode (tv::Footswitches::preset);
    shoot ("preset");

    view->removeFromDesktop();
}

TEST_F (GigViewWindow, AtRestOnlyTheTempoBoxIsRepainted)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "the window needs a display (run under xvfb-run)";
    const testing_support::IgnoredXErrors ignoredXErrors;
    p.parts().rig.assignFootswitch (0, block (2).uid());
    p.parts().rig.assignFootswitch (1, block (0).uid());
    auto& clock = BrevoxProcessorProbe { p }.clock();
    clock.prepare (48000.0);
    p.parts().tempo.restore (120.0, false);
    p.parts().tempo.readTempo (nullptr, true);
    setMode (tv::Footswitches::stomp);

    juce::Component window;
    PaintSpy spy;
    window.setBounds (view->getBounds());
    spy.setBounds (view->getBounds());
    window.addAndMakeVisible (*view);
    window.addAndMakeVisible (spy);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    // The window's first paint, then the first ticks, which find nothing recorded and repaint every area.
    EXPECT_TRUE (testcat::pumpUntil ([&] {
        return std::any_of (spy.clips.begin(), spy.clips.end(), [&] (auto clip) { return clip == view->getLocalBounds(); });
    }, 5000));
    testcat::pumpFor (300);

    // Two beats go by with nothing else moving: the beat lamp blinks, nothing else is drawn again. The window
    // system may ask for one whole paint of its own; a tick that repaints the view would make thirty.
    spy.clips.clear();
    for (int step = 0; step < 20; ++step)
    {
        clock.advance (2400);
        testcat::pumpFor (50);
    }
    EXPECT_FALSE (spy.clips.empty()) << "the lamp blinks on each beat";
    const auto beyondTempo = std::count_if (spy.clips.begin(), spy.clips.end(), [&] (auto clip) { return ! testing_support::tempoBoxArea.expanded (12).contains (clip); });
    EXPECT_LE (beyondTempo, 1) << "of " << spy.clips.size() << " paints";

    // With the clock stopped, a footswitch switched from outside the view reaches its card on the next tick.
    spy.clips.clear();
    block (2).setLiveOn (! block (2).isOn());
    EXPECT_TRUE (testcat::pumpUntil ([&] {
        return std::any_of (spy.clips.begin(), spy.clips.end(), [&] (auto clip) { return clip.contains (cardBox (0)); });
    }, 10000));

    window.removeFromDesktop();
    window.removeAllChildren();
}
} // namespace
