// The footswitch editor: layout, rows read from and written to the rig, colours, the state put back, and a rig
// that changed under the open dialog.
#include "tests/ui/stage/FsEditorDialogProbe.h"
#include "tests/ui/stage/GigViewHarness.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using ui::FsEditorDialog;

struct FsEditor : testing_support::GigViewTest
{
    FsEditor() { dialog.setSize (1320, 870); }

    std::vector<int> uids (int fs) { return p.parts().rig.footswitch (fs).uids; }
    const std::vector<rig::FootswitchAction>& actions (int fs) { return p.parts().rig.footswitch (fs).functions; }
    bool footswitchOn (int fs) { return parameter ("fs" + juce::String (fs + 1)) > 0.5f; }

    FsEditorDialog dialog { p.parts().footswitches, p.parts().rig, p.parts().presets };
    ui::FsEditorDialogProbe probe { dialog };
};

TEST_F (FsEditor, EmptyFootswitch)
{
    dialog.open (3);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_TRUE (probe.rows().empty());
    EXPECT_EQ (probe.panelArea().getHeight(), 368);
    EXPECT_EQ (probe.panelArea(), juce::Rectangle<int> (270, 251, 780, 368));
    EXPECT_EQ (probe.nameEditor().getTextToShowWhenEmpty(), ui::tr ("Nome no pedal"));
    EXPECT_TRUE (probe.addButton().isVisible());
    EXPECT_EQ (probe.addButton().getHeight(), 48);

    dialog.open (40); // clamped
    EXPECT_EQ (probe.footswitch(), 11);

    probe.nameEditor().insertTextAtCaret ("Solo boost that is far longer than any pedal shows");
    EXPECT_EQ (probe.nameEditor().getText().length(), 32);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the editor tells of a change asynchronously
    EXPECT_EQ (p.parts().rig.footswitch (11).name, "Solo boost that is far longer th");
}

TEST_F (FsEditor, SwatchesTakeClicksWithinFourPixels)
{
    dialog.open (0);
    const juce::uint32 expected[] = { 0, 0xffff8a1c, 0xff36d9e0, 0xff5fe3b6, 0xffa78bfa, 0xfff2483e };
    for (int k = 5; k >= 0; --k)
    {
        SCOPED_TRACE (k);
        const auto swatch = probe.swatchAreas()[(size_t) k];
        dialog.mouseUp (testing_support::mouseEvent (dialog, swatch.getBottomRight() + juce::Point<int> (3, 3)));
        EXPECT_EQ (p.parts().rig.footswitch (0).colour, expected[k]);
        EXPECT_TRUE (dialog.isVisible());
    }
    dialog.mouseUp (testing_support::mouseEvent (dialog, { 5, 5 }));
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (FsEditor, OnOffRowsMoveBetweenTheBlockListAndTheActions)
{
    const int delay = block (2).uid(), hall = block (3).uid();
    p.parts().rig.setFootswitchFunctions (1, { delay }, { { hall, "mix", 15.0f, 40.0f } });
    dialog.open (1);
    ASSERT_EQ (probe.rows().size(), 2u);
    EXPECT_EQ (probe.valueText (probe.rows()[0], false), ui::tr ("Desligado"));
    EXPECT_EQ (probe.valueText (probe.rows()[0], true), ui::tr ("Ligado"));
    EXPECT_EQ (probe.offButtons()[1]->getButtonText(), block (3).type().params[(size_t) block (3).type().paramIndex ("mix")].format (15.0f));

    // Reversed, the delay is on while the pedal is off: that is a function with no parameter.
    probe.editValue (0, false, *probe.offButtons()[0]);
    probe.editValue (0, true, *probe.onButtons()[0]);
    EXPECT_TRUE (uids (1).empty());
    ASSERT_EQ (actions (1).size(), 2u);
    EXPECT_EQ (actions (1)[0], (rig::FootswitchAction { delay, {}, 1.0f, 0.0f }));

    // A reversed row after another function, made plain again, moves up into the block list.
    p.parts().rig.setFootswitchFunctions (1, {}, { { hall, "mix", 15.0f, 40.0f }, { delay, {}, 1.0f, 0.0f } });
    dialog.refresh();
    ASSERT_EQ (probe.rows()[1].uid, delay);
    probe.editValue (1, false, *probe.offButtons()[1]);
    probe.editValue (1, true, *probe.onButtons()[1]);
    EXPECT_EQ (uids (1), std::vector<int> { delay });
    EXPECT_EQ (actions (1), (std::vector<rig::FootswitchAction> { { hall, "mix", 15.0f, 40.0f } }));
    EXPECT_EQ (probe.rows()[0].uid, delay);

    // Two plain rows of one block collapse.
    p.parts().rig.setFootswitchFunctions (1, { delay, delay }, {});
    dialog.refresh();
    ASSERT_EQ (probe.rows().size(), 2u);
    probe.commit();
    EXPECT_EQ (uids (1), std::vector<int> { delay });
}

TEST_F (FsEditor, StateReadBeforeTheCommitIsPutBack)
{
    const int delay = block (2).uid();
    p.parts().rig.assignFootswitch (4, delay);
    p.parts().footswitches.setFootswitch (4, true);
    dialog.open (4);
    probe.removeButtons()[0]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (probe.rows().empty());
    EXPECT_TRUE (uids (4).empty());
    EXPECT_TRUE (footswitchOn (4)); // what it was before the commit

    // Nothing assigned before: off.
    p.parts().footswitches.setFootswitch (5, true);
    dialog.open (5);
    probe.commit();
    EXPECT_FALSE (footswitchOn (5));

    // Held: the pedal goes off at once; "Limpar pedal" empties it.
    p.parts().rig.assignFootswitch (6, delay);
    p.parts().footswitches.setFootswitch (6, true);
    dialog.open (6);
    probe.holdButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (p.parts().rig.footswitch (6).momentary);
    EXPECT_FALSE (footswitchOn (6));
    probe.clearButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (uids (6).empty());
    EXPECT_FALSE (p.parts().rig.footswitch (6).momentary);
}

TEST_F (FsEditor, EveryRowStaysReachable)
{
    std::vector<rig::FootswitchAction> many;
    for (int i = 0; i < 14; ++i)
        many.push_back ({ block (3).uid(), "mix", (float) i, 50.0f });
    p.parts().rig.setFootswitchFunctions (0, {}, many);
    dialog.open (0);
    ASSERT_EQ (probe.rows().size(), 14u);
    EXPECT_EQ (probe.panelArea().getHeight(), 810); // the view's height less 60
    auto* content = probe.rowsView().getViewedComponent();
    EXPECT_GT (content->getHeight(), probe.rowsView().getHeight());
    EXPECT_EQ (probe.rowAreas().back().getHeight(), 54);
    EXPECT_GE (probe.addButton().getY(), probe.rowAreas().back().getBottom());
    for (auto* button : probe.onButtons())
        EXPECT_EQ (button->getHeight(), 34);
    probe.rowsView().setViewPosition (0, content->getHeight());
    EXPECT_TRUE (probe.rowsView().getViewArea().contains (probe.addButton().getBounds()));
    EXPECT_TRUE (probe.rowsView().getBounds().getBottom() <= probe.panelArea().getBottom());
}

TEST_F (FsEditor, APresetLoadedUnderTheDialogIsNeverWrittenThrough)
{
    const auto files = savePresets (1);
    const int hall = block (3).uid();
    p.parts().rig.setFootswitchFunctions (2, {}, { { hall, "mix", 15.0f, 40.0f } });
    dialog.open (2);
    ASSERT_EQ (probe.rows().size(), 1u);
    auto* remove = probe.removeButtons()[0];

    ASSERT_TRUE (p.parts().presets.loadPreset (files[0]).isEmpty()); // by MIDI, say, while the dialog is open
    const auto loaded = actions (2);
    remove->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    probe.editValue (0, true, *probe.onButtons()[0]);
    probe.commit();
    dialog.mouseUp (testing_support::mouseEvent (dialog, probe.swatchAreas()[3].getCentre()));
    EXPECT_EQ (actions (2), loaded);
    EXPECT_EQ (p.parts().rig.footswitch (2).colour, 0u);

    dialog.closeIfPresetChanged();
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (FsEditor, ARowWhoseBlockChangedTypeReadsNothing)
{
    const int delay = block (2).uid();
    p.parts().rig.setFootswitchFunctions (0, {}, { { delay, "mix", 10.0f, 60.0f } });
    dialog.open (0);
    ASSERT_EQ (probe.rows().size(), 1u);
    // The same uid now names a block of another type, whose parameters differ.
    ASSERT_NE (p.parts().rig.replaceBlock ({ 1, 0, 0 }, "pitch_whammy"), nullptr);
    EXPECT_EQ (p.parts().rig.findBlock (delay)->type().id, "pitch_whammy");
    EXPECT_EQ (probe.valueText (probe.rows()[0], true), juce::String());
    const testing_support::Picture picture (1320, 870, [this] (juce::Graphics& g) { dialog.paint (g); });
    probe.editValue (0, true, *probe.onButtons()[0]);
    EXPECT_EQ (actions (0)[0].on, 60.0f);
}
} // namespace
