// The footswitch and scene labels in a real window, in English and in Spanish: the stage view's cards and the
// footswitch editor, kept as pictures for a reviewer.
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/stage/GigViewHarness.h"
#include "tests/ui/support/ScreenGrab.h"
#include "tests/ui/support/XErrors.h"
#include "ui/stage/FsEditorDialog.h"
#include "ui/text/FootswitchTexts.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::GigViewTest;

struct StageLabels : GigViewTest
{
    ~StageLabels() override { ui::setLanguage (ui::Language::portuguese); }

    /** What X shows of `window` once it matches its own headless paint, saved under `name`. */
    static void shoot (juce::Component& window, const juce::String& name)
    {
        const auto headless = window.createComponentSnapshot (window.getLocalBounds());
        juce::Image shown;
        EXPECT_TRUE (testcat::pumpUntil ([&] {
            shown = testing_support::grabWindow (window);
            return shown.isValid() && testing_support::shareAlike (shown, headless, 3) > 0.99;
        }, 60000)) << name;
        ASSERT_TRUE (shown.isValid());
        testing_support::saveTestArtefact (shown, name + ".png");
    }
};

TEST_F (StageLabels, OnScreenInEnglishAndSpanish)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "the window needs a display (run under xvfb-run)";
    const testing_support::IgnoredXErrors ignoredXErrors;
    auto& rig = p.parts().rig;
    auto* drive = rig.addBlock ({ 1, 0, 2 }, "od_wanderer");
    ASSERT_NE (drive, nullptr);
    // FS 1 the delay and the hall, FS 2 a channel of the drive and the delay's repeats, FS 3 a parameter the
    // delay lacks, FS 4 the capture.
    rig.assignFootswitch (0, block (2).uid());
    rig.assignFootswitch (0, block (3).uid());
    rig.setFootswitchFunctions (1, {}, { { drive->uid(), "on1", 0.0f, 1.0f }, { block (2).uid(), "repeats", 10.0f, 60.0f } });
    rig.setFootswitchFunctions (2, {}, { { block (2).uid(), "no_such_param", 0.0f, 1.0f } });
    rig.assignFootswitch (3, block (0).uid());
    rig.setSceneName (2, "Solo");

    for (const auto& [language, suffix] : { std::pair { ui::Language::english, "english" }, std::pair { ui::Language::spanish, "spanish" } })
    {
        SCOPED_TRACE (suffix);
        ui::setLanguage (language);
        view = makeView (true, 1320, 870);
        view->setTopLeftPosition (0, 0);
        view->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        view->setVisible (true);

        setMode (tv::Footswitches::stomp);
        EXPECT_TRUE (ui::footswitchLabel (p.parts().footswitches, 1).contains (ui::tr ("Canal 1 (leve)")));
        shoot (*view, "stage-labels-stomp-" + juce::String (suffix));
        setMode (tv::Footswitches::scene);
        EXPECT_EQ (ui::footswitchLabel (p.parts().footswitches, 0), ui::tr ("Cena") + " A");
        shoot (*view, "stage-labels-scene-" + juce::String (suffix));
        setMode (tv::Footswitches::stomp);
        view->removeFromDesktop();

        // A window of its own for each switch: a picture only a few labels away from the last passes for it.
        for (const auto& [row, name] : { std::pair { 1, "functions" }, std::pair { 0, "blocks" } })
        {
            ui::FsEditorDialog editor { p.parts().footswitches, rig, p.parts().presets };
            editor.setSize (1320, 870);
            editor.setTopLeftPosition (0, 0);
            editor.open (row);
            editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor.setVisible (true);
            shoot (editor, "stage-labels-footswitch-editor-" + juce::String (name) + "-" + suffix);
            editor.removeFromDesktop();
        }
    }
}
} // namespace
