// The add-function dialog: what it proposes, what "Adicionar ao FS" writes, choice buttons that stay inside
// their areas, and a rig that changed under the open dialog.
#include "tests/ui/stage/FsAddDialogProbe.h"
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
    static int highlighted (const juce::OwnedArray<juce::TextButton>& buttons)
    {
        int found = -1;
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->findColour (juce::TextButton::buttonColourId) == juce::Colour (0xff3a2a12))
                found = found < 0 ? i : -2;
        return found;
    }

    int paramRow (int n, const juce::String& id) { return block (n).type().paramIndex (id) + 1; }

    ui::FsAddDialog dialog { p.parts().footswitches, p.parts().rig, p.parts().presets };
    ui::FsAddDialogProbe probe { dialog };
};

TEST_F (FsAdd, OpensOnTheFirstBlocksOnState)
{
    dialog.open (2, -1, {});
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (probe.addButton().getButtonText(), ui::tr ("Adicionar ao FS") + " 3");
    EXPECT_EQ (probe.blockUids().size(), 4u);
    EXPECT_EQ (probe.blockIndex(), 0);
    EXPECT_EQ (probe.paramIndex(), 0);
    ASSERT_EQ (probe.offChoiceButtons().size(), 2);
    EXPECT_EQ (probe.offChoiceButtons()[0]->getButtonText(), ui::tr ("Desligado"));
    EXPECT_EQ (highlighted (probe.offChoiceButtons()), 0);
    EXPECT_EQ (highlighted (probe.onChoiceButtons()), 1);
    EXPECT_FALSE (probe.offSlider().isVisible());
    EXPECT_EQ (ui::FsAddDialogProbe { dialog }.summary(), block (0).type().name + juce::String::fromUTF8 (" \xe2\x80\xba ") + ui::tr ("Liga / desliga") + ": "
                                     + ui::tr ("Desligado") + juce::String::fromUTF8 (" \xe2\x86\x92 ") + ui::tr ("Ligado"));

    // A named block and parameter are chosen; a parameter the block lacks leaves the on state chosen.
    dialog.open (2, block (3).uid(), "mix");
    EXPECT_EQ (probe.blockIndex(), 3);
    EXPECT_EQ (probe.paramIndex(), paramRow (3, "mix"));
    EXPECT_TRUE (probe.offSlider().isVisible());
    EXPECT_EQ (probe.offValue(), probe.onValue()); // a continuous parameter proposes its value for both
    dialog.open (2, block (3).uid(), "no such thing");
    EXPECT_EQ (probe.paramIndex(), 0);
}

TEST_F (FsAdd, ProposalsForChoices)
{
    auto* ricochet = p.parts().rig.addBlock ({ 0, 0, 5 }, "pitch_ricochet");
    ASSERT_NE (ricochet, nullptr);
    const int mode = ricochet->type().paramIndex ("mode");
    ricochet->setLiveValue (mode, 1.0f); // its last choice
    dialog.open (0, ricochet->uid(), "mode");
    EXPECT_EQ (probe.offValue(), 1.0f);
    EXPECT_EQ (probe.onValue(), 0.0f); // wraps to the first
    EXPECT_EQ (highlighted (probe.offChoiceButtons()), 1);
    EXPECT_EQ (highlighted (probe.onChoiceButtons()), 0);
    probe.onChoiceButtons()[1]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (probe.onValue(), 1.0f);
    EXPECT_EQ (highlighted (probe.onChoiceButtons()), 1);
}

TEST_F (FsAdd, AddReplacesTheSameFunctionAndKeepsOnOffRowsPlainOrNot)
{
    const int delay = block (2).uid(), hall = block (3).uid();
    p.parts().rig.setFootswitchFunctions (0, { delay }, { { hall, "mix", 10.0f, 20.0f }, { delay, "mix", 1.0f, 2.0f } });

    dialog.open (0, hall, "mix");
    probe.offSlider().setValue (30.0, juce::sendNotificationSync);
    probe.onSlider().setValue (70.0, juce::sendNotificationSync);
    probe.addButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (dialog.isVisible());
    ASSERT_EQ (actions (0).size(), 2u);
    EXPECT_EQ (actions (0)[0], (rig::FootswitchAction { delay, "mix", 1.0f, 2.0f }));
    EXPECT_EQ (actions (0)[1], (rig::FootswitchAction { hall, "mix", 30.0f, 70.0f })); // replaced, at the end

    // Reversed on/off: a function with no parameter, in place of the block's plain on/off.
    dialog.open (0, delay, {});
    probe.offChoiceButtons()[1]->onClick(); // on while the pedal is off
    probe.onChoiceButtons()[0]->onClick();
    ui::FsAddDialogProbe { dialog }.add();
    EXPECT_TRUE (uids (0).empty());
    EXPECT_EQ (actions (0).back(), (rig::FootswitchAction { delay, {}, 1.0f, 0.0f }));

    // Plain on/off: the block's uid goes to the end of the block list, once; the reversed one is replaced.
    p.parts().rig.setFootswitchFunctions (0, { delay, hall }, actions (0));
    dialog.open (0, delay, {});
    ui::FsAddDialogProbe { dialog }.add();
    EXPECT_EQ (uids (0), (std::vector<int> { hall, delay }));
    EXPECT_EQ (actions (0).size(), 2u);

    // A footswitch with nothing assigned is put in its off state.
    p.parts().footswitches.setFootswitch (7, true);
    int added = 0;
    dialog.setOnAdded ([&] { ++added; });
    dialog.open (7, hall, {});
    ui::FsAddDialogProbe { dialog }.add();
    EXPECT_EQ (added, 1);
    EXPECT_LT (parameter ("fs8"), 0.5f);
    EXPECT_FALSE (block (3).isOn());
}

TEST_F (FsAdd, ManyChoicesStayInsideTheirArea)
{
    auto* pedal = p.parts().rig.addBlock ({ 0, 0, 5 }, "pitch_whammy");
    ASSERT_NE (pedal, nullptr);
    dialog.open (0, pedal->uid(), "mode");
    ASSERT_EQ (probe.offChoiceButtons().size(), 21);

    for (const auto& [view, area, other] : { std::tuple { &probe.offChoices(), probe.offArea(), probe.onArea() },
                                             std::tuple { &probe.onChoices(), probe.onArea(), probe.offArea() } })
    {
        EXPECT_TRUE (area.contains (view->getBounds()));
        EXPECT_FALSE (view->getBounds().intersects (other));
        auto* content = view->getViewedComponent();
        EXPECT_GT (content->getHeight(), view->getHeight()); // the rest scrolls into view
        for (auto* button : content->getChildren())
            EXPECT_LE (button->getRight(), content->getWidth());
    }

    // A click in the on area never lands on an off button.
    const auto onPoint = probe.onChoices().getBounds().getCentre();
    auto* hit = dialog.getComponentAt (onPoint);
    EXPECT_FALSE (probe.offChoices().isParentOf (hit));
}

TEST_F (FsAdd, ARigChangedUnderTheDialogIsNeitherReadNorWritten)
{
    const auto files = savePresets (1);
    dialog.open (0, block (3).uid(), "mix");
    ASSERT_GT (probe.paramIndex(), 0);

    // The same uid, another type: its parameters are not the ones listed.
    ASSERT_NE (p.parts().rig.replaceBlock ({ 1, 0, 1 }, "pitch_micro"), nullptr);
    EXPECT_EQ (ui::FsAddDialogProbe { dialog }.chosenBlock(), nullptr);
    EXPECT_EQ (ui::FsAddDialogProbe { dialog }.summary(), juce::String());
    EXPECT_EQ (probe.paramList().getNumRows(), 0);
    const testing_support::Picture picture (1320, 870, [this] (juce::Graphics& g) { dialog.paint (g); });
    ui::FsAddDialogProbe { dialog }.add();
    EXPECT_TRUE (actions (0).empty());

    dialog.open (0, block (2).uid(), {});
    ASSERT_TRUE (p.parts().presets.loadPreset (files[0]).isEmpty());
    EXPECT_EQ (ui::FsAddDialogProbe { dialog }.summary(), juce::String());
    ui::FsAddDialogProbe { dialog }.add();
    EXPECT_TRUE (uids (0).empty());
    dialog.closeIfPresetChanged();
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (FsAdd, ARigWithoutBlocks)
{
    for (auto* b : p.parts().rig.allBlocks())
        p.parts().rig.removeBlock (p.parts().rig.cellOf (b));
    dialog.open (0, -1, {});
    EXPECT_TRUE (probe.blockUids().empty());
    EXPECT_EQ (probe.blockIndex(), -1);
    const testing_support::Picture picture (1320, 870, [this] (juce::Graphics& g) { dialog.paint (g); });
    EXPECT_FALSE (picture.textIn (probe.blockColumn()).isEmpty());
    ui::FsAddDialogProbe { dialog }.add();
    EXPECT_TRUE (dialog.isVisible());
}
} // namespace
