// The add-function dialog: what it proposes, what "Adicionar ao FS" writes, choice buttons that stay inside
// their areas, and a rig that changed under the open dialog.
#include "tests/ui/stage/FsAddDialogControls.h"
#include "tests/ui/stage/GigViewHarness.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
struct FsAdd : testing_support::GigViewTest
{
    FsAdd() { dialog.setSize (1320, 870); }

    const std::vector<rig::FootswitchAction>& actions (int fs) { return p.parts().rig.footswitch (fs).functions; }
    std::vector<int> uids (int fs) { return p.parts().rig.footswitch (fs).uids; }

    /** The index of the highlighted button of a row of choices, -1 when none or several are. */
    static int highlighted (const std::vector<juce::TextButton*>& buttons)
    {
        int found = -1;
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->findColour (juce::TextButton::buttonColourId) == juce::Colour (0xff3a2a12))
                found = found < 0 ? (int) i : -2;
        return found;
    }

    /** What the dialog paints, spaces left out (a space draws no glyph). */
    juce::String paintedText()
    {
        const testing_support::Picture picture (1320, 870, [this] (juce::Graphics& g) { dialog.paint (g); });
        return picture.textIn (dialog.getLocalBounds());
    }
    static juce::String withoutSpaces (const juce::String& text) { return text.removeCharacters (" "); }
    /** Whether the dialog paints a summary of a choice: "block › parameter: off → on". */
    bool paintsASummary() { return paintedText().contains (juce::String::fromUTF8 ("\xe2\x80\xba")); }

    int paramRow (int n, const juce::String& id) { return block (n).type().paramIndex (id) + 1; }

    ui::FsAddDialog dialog { p.parts().footswitches, p.parts().rig, p.parts().presets };
    testing_support::FsAddDialogControls controls { dialog };
};

TEST_F (FsAdd, OpensOnTheFirstBlocksOnState)
{
    dialog.open (2, -1, {});
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (controls.addButton().getButtonText(), ui::tr ("Adicionar ao FS") + " 3");
    EXPECT_EQ (controls.blocks().getModel()->getNumRows(), 4);
    EXPECT_EQ (controls.chosenBlockRow(), 0);
    EXPECT_EQ (controls.chosenParamRow(), 0);
    ASSERT_EQ (controls.offButtons().size(), 2u);
    EXPECT_EQ (controls.offButtons()[0]->getButtonText(), ui::tr ("Desligado"));
    EXPECT_EQ (highlighted (controls.offButtons()), 0);
    EXPECT_EQ (highlighted (controls.onButtons()), 1);
    EXPECT_FALSE (controls.offSlider().isVisible());
    EXPECT_TRUE (paintedText().contains (withoutSpaces (block (0).type().name + juce::String::fromUTF8 (" \xe2\x80\xba ") + ui::tr ("Liga / desliga") + ": "
                                                        + ui::tr ("Desligado") + juce::String::fromUTF8 (" \xe2\x86\x92 ") + ui::tr ("Ligado"))))
        << paintedText();

    // A named block and parameter are chosen; a parameter the block lacks leaves the on state chosen.
    dialog.open (2, block (3).uid(), "mix");
    EXPECT_EQ (controls.chosenBlockRow(), 3);
    EXPECT_EQ (controls.chosenParamRow(), paramRow (3, "mix"));
    EXPECT_TRUE (controls.offSlider().isVisible());
    EXPECT_EQ (controls.offSlider().getValue(), controls.onSlider().getValue()); // a continuous parameter proposes its value for both
    dialog.open (2, block (3).uid(), "no such thing");
    EXPECT_EQ (controls.chosenParamRow(), 0);
}

TEST_F (FsAdd, ProposalsForChoices)
{
    auto* ricochet = p.parts().rig.addBlock ({ 0, 0, 5 }, "pitch_ricochet");
    ASSERT_NE (ricochet, nullptr);
    const int mode = ricochet->type().paramIndex ("mode");
    ricochet->setLiveValue (mode, 1.0f); // its last choice
    dialog.open (0, ricochet->uid(), "mode");
    EXPECT_EQ (highlighted (controls.offButtons()), 1);
    EXPECT_EQ (highlighted (controls.onButtons()), 0); // wraps to the first
    controls.onButtons()[1]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (highlighted (controls.onButtons()), 1);
    controls.add();
    EXPECT_EQ (actions (0).back(), (rig::FootswitchAction { ricochet->uid(), "mode", 1.0f, 1.0f }));
}

TEST_F (FsAdd, AddReplacesTheSameFunctionAndKeepsOnOffRowsPlainOrNot)
{
    const int delay = block (2).uid(), hall = block (3).uid();
    p.parts().rig.setFootswitchFunctions (0, { delay }, { { hall, "mix", 10.0f, 20.0f }, { delay, "mix", 1.0f, 2.0f } });

    dialog.open (0, hall, "mix");
    controls.offSlider().setValue (30.0, juce::sendNotificationSync);
    controls.onSlider().setValue (70.0, juce::sendNotificationSync);
    controls.addButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (dialog.isVisible());
    ASSERT_EQ (actions (0).size(), 2u);
    EXPECT_EQ (actions (0)[0], (rig::FootswitchAction { delay, "mix", 1.0f, 2.0f }));
    EXPECT_EQ (actions (0)[1], (rig::FootswitchAction { hall, "mix", 30.0f, 70.0f })); // replaced, at the end

    // Reversed on/off: a function with no parameter, in place of the block's plain on/off.
    dialog.open (0, delay, {});
    controls.offButtons()[1]->onClick(); // on while the pedal is off
    controls.onButtons()[0]->onClick();
    controls.add();
    EXPECT_TRUE (uids (0).empty());
    EXPECT_EQ (actions (0).back(), (rig::FootswitchAction { delay, {}, 1.0f, 0.0f }));

    // Plain on/off: the block's uid goes to the end of the block list, once; the reversed one is replaced.
    p.parts().rig.setFootswitchFunctions (0, { delay, hall }, actions (0));
    dialog.open (0, delay, {});
    controls.add();
    EXPECT_EQ (uids (0), (std::vector<int> { hall, delay }));
    EXPECT_EQ (actions (0).size(), 2u);

    // A footswitch with nothing assigned is put in its off state.
    p.parts().footswitches.setFootswitch (7, true);
    int added = 0;
    dialog.setOnAdded ([&] { ++added; });
    dialog.open (7, hall, {});
    controls.add();
    EXPECT_EQ (added, 1);
    EXPECT_LT (parameter ("fs8"), 0.5f);
    EXPECT_FALSE (block (3).isOn());
}

TEST_F (FsAdd, ManyChoicesStayInsideTheirArea)
{
    auto* pedal = p.parts().rig.addBlock ({ 0, 0, 5 }, "pitch_whammy");
    ASSERT_NE (pedal, nullptr);
    dialog.open (0, pedal->uid(), "mode");
    ASSERT_EQ (controls.offButtons().size(), 21u);

    for (const auto& [view, other] : { std::pair { &controls.offChoices(), &controls.onChoices() },
                                       std::pair { &controls.onChoices(), &controls.offChoices() } })
    {
        EXPECT_TRUE (dialog.getLocalBounds().contains (view->getBounds()));
        EXPECT_FALSE (view->getBounds().intersects (other->getBounds()));
        auto* content = view->getViewedComponent();
        EXPECT_GT (content->getHeight(), view->getHeight()); // the rest scrolls into view
        for (auto* button : content->getChildren())
            EXPECT_LE (button->getRight(), content->getWidth());
    }

    // A click in the on area never lands on an off button.
    const auto onPoint = controls.onChoices().getBounds().getCentre();
    auto* hit = dialog.getComponentAt (onPoint);
    EXPECT_FALSE (controls.offChoices().isParentOf (hit));
}

TEST_F (FsAdd, ARigChangedUnderTheDialogIsNeitherReadNorWritten)
{
    const auto files = savePresets (1);
    dialog.open (0, block (3).uid(), "mix");
    ASSERT_GT (controls.chosenParamRow(), 0);
    ASSERT_TRUE (paintsASummary());

    // The same uid, another type: its parameters are not the ones listed.
    ASSERT_NE (p.parts().rig.replaceBlock ({ 1, 0, 1 }, "pitch_micro"), nullptr);
    EXPECT_FALSE (paintsASummary());
    EXPECT_EQ (controls.params().getModel()->getNumRows(), 0);
    controls.add();
    EXPECT_TRUE (actions (0).empty());

    dialog.open (0, block (2).uid(), {});
    ASSERT_TRUE (paintsASummary());
    ASSERT_TRUE (p.parts().presets.loadPreset (files[0]).isEmpty());
    EXPECT_FALSE (paintsASummary());
    controls.add();
    EXPECT_TRUE (uids (0).empty());
    dialog.closeIfPresetChanged();
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (FsAdd, ARigWithoutBlocks)
{
    for (auto* b : p.parts().rig.allBlocks())
        p.parts().rig.removeBlock (p.parts().rig.cellOf (b));
    dialog.open (0, -1, {});
    EXPECT_EQ (controls.blocks().getModel()->getNumRows(), 0);
    EXPECT_EQ (controls.chosenBlockRow(), -1);
    EXPECT_TRUE (paintedText().contains (withoutSpaces (ui::tr ("Este preset ainda nao tem blocos."))));
    controls.add();
    EXPECT_TRUE (dialog.isVisible());
}
} // namespace
