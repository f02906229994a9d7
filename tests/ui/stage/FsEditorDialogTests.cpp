// The footswitch editor: layout, rows read from and written to the rig, colours, the state put back, and a rig
// that changed under the open dialog.
#include "tests/ui/stage/FsEditorControls.h"
#include "ui/text/BlockName.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using ui::FsEditorDialog;

// Fixture for the editor tests. The base class is built first, so `p` exists when the dialog takes
// references to its footswitches, rig and presets; the dialog is declared before `probe`, which
// holds a reference to it. The size is fixed because the tests compare absolute pixel boxes.
struct FsEditor : testing_support::GigViewTest
{
    FsEditor() { dialog.setSize (1320, 870); }

    // A copy, unlike actions() below, which refers to the rig's own list and so shows later
    // writes.
    std::vector<int> uids (int fs) { return p.parts().rig.footswitch (fs).uids; }
    const std::vector<rig::FootswitchAction>& actions (int fs) { return p.parts().rig.footswitch (fs).functions; }
    // Indices count from 0 but parameter names from 1: index 4 reads "fs5".
    bool footswitchOn (int fs) { return parameter ("fs" + juce::String (fs + 1)) > 0.5f; }

    /** What the dialog paints. */
    testing_support::Picture paintDialog() const
    {
        // paint() is not const; the cast is legal because the `dialog` member itself is not a
        // const object.
        return { dialog.getWidth(), dialog.getHeight(), [this] (juce::Graphics& g) { const_cast<FsEditorDialog&> (dialog).paint (g); } };
    }

    /** The colour swatches' boxes, from the colours they are painted in; the first, the automatic colour, drawn
        only as a ring, lies one pitch left of the second. */
    std::array<juce::Rectangle<int>, 6> swatchAreas() const
    {
        const auto picture = paintDialog();
        std::array<juce::Rectangle<int>, 6> boxes;
        for (size_t k = 1; k < boxes.size(); ++k)
            boxes[k] = picture.boxFilledWith (juce::Colour (FsEditorDialog::swatches[k])).toNearestInt();
        // With the second box at x = 100 and the third at x = 140, the shift is -40 and the first
        // box lands at x = 60.
        boxes[0] = boxes[1].translated (boxes[1].getX() - boxes[2].getX(), 0);
        return boxes;
    }

    FsEditorDialog dialog { p.parts().footswitches, p.parts().rig, p.parts().presets };
    testing_support::FsEditorControls probe { dialog };
};

TEST_F (FsEditor, EmptyFootswitch)
{
    dialog.open (3);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (probe.rowCount(), 0);
    const auto picture = paintDialog();
    // The panel is centred in the 1320 x 870 dialog: (1320 - 780) / 2 = 270 and (870 - 368) / 2 =
    // 251.
    EXPECT_TRUE (picture.filledBox ({ 270, 251, 780, 368 })) << "the panel, as high as for one row";
    EXPECT_EQ (probe.title(), testing_support::drawn (ui::tr ("Footswitch") + " 4"));
    EXPECT_EQ (probe.nameEditor().getTextToShowWhenEmpty(), ui::tr ("Nome no pedal"));
    EXPECT_TRUE (probe.addButton().isVisible());
    EXPECT_EQ (probe.addButton().getHeight(), 48);

    dialog.open (40); // clamped
    EXPECT_EQ (probe.title(), testing_support::drawn (ui::tr ("Footswitch") + " 12"));

    probe.nameEditor().insertTextAtCaret ("Solo boost that is far longer than any pedal shows");
    EXPECT_EQ (probe.nameEditor().getText().length(), 32);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the editor tells of a change asynchronously
    // Index 11 is the footswitch that 40 was clamped to, so the name, cut to 32 characters, is
    // written there.
    EXPECT_EQ (p.parts().rig.footswitch (11).name, "Solo boost that is far longer th");
}

TEST_F (FsEditor, SwatchesTakeClicksWithinFourPixels)
{
    dialog.open (0);
    const juce::uint32 expected[] = { 0, 0xffff8a1c, 0xff36d9e0, 0xff5fe3b6, 0xffa78bfa, 0xfff2483e };
    // Counting down leaves the automatic colour for last: its 0 has to replace the 0xffff8a1c
    // written by the click before, so it cannot pass merely because no colour was set yet.
    for (int k = 5; k >= 0; --k)
    {
        SCOPED_TRACE (k);
        const auto swatch = swatchAreas()[(size_t) k];
        // getBottomRight() already lies one past the last pixel, so adding 3 clicks the fourth
        // pixel beyond the swatch on both axes.
        dialog.mouseUp (testing_support::mouseEvent (dialog, swatch.getBottomRight() + juce::Point<int> (3, 3)));
        EXPECT_EQ (p.parts().rig.footswitch (0).colour, expected[k]);
        EXPECT_TRUE (dialog.isVisible());
    }
    // A click outside the panel closes the dialog, while the near misses above left it open.
    dialog.mouseUp (testing_support::mouseEvent (dialog, { 5, 5 }));
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (FsEditor, OnOffRowsMoveBetweenTheBlockListAndTheActions)
{
    const int delay = block (2).uid(), hall = block (3).uid();
    p.parts().rig.setFootswitchFunctions (1, { delay }, { { hall, "mix", 15.0f, 40.0f } });
    dialog.open (1);
    // Rows list the plain on/off blocks first and then the functions: row 0 is the delay, row 1
    // the hall's mix.
    ASSERT_EQ (probe.rowCount(), 2);
    EXPECT_EQ (probe.offButton (0).getButtonText(), ui::tr ("Desligado"));
    EXPECT_EQ (probe.onButton (0).getButtonText(), ui::tr ("Ligado"));
    EXPECT_EQ (probe.offButton (1).getButtonText(), block (3).type().params[(size_t) block (3).type().paramIndex ("mix")].format (15.0f));

    // Reversed, the delay is on while the pedal is off: that is a function with no parameter.
    probe.offButton (0).onClick();
    // The row goes from 0/1 to 1/1 and then 1/0. It keeps its place ahead of the hall's mix, which
    // is why it is expected at index 0 of the functions.
    probe.onButton (0).onClick();
    EXPECT_TRUE (uids (1).empty());
    ASSERT_EQ (actions (1).size(), 2u);
    EXPECT_EQ (actions (1)[0], (rig::FootswitchAction { delay, {}, 1.0f, 0.0f }));

    // A reversed row after another function, made plain again, moves up into the block list.
    p.parts().rig.setFootswitchFunctions (1, {}, { { hall, "mix", 15.0f, 40.0f }, { delay, {}, 1.0f, 0.0f } });
    // The rig was written directly, so the dialog must read its rows again before they are
    // clicked.
    dialog.refresh();
    ASSERT_TRUE (probe.rowText (1).startsWith (testing_support::drawn (ui::blockName (block (2)))));
    probe.offButton (1).onClick();
    // The first click gives 0/0, still a function and still row 1; only this one makes it 0/1,
    // which is plain and moves the row to the top.
    probe.onButton (1).onClick();
    EXPECT_EQ (uids (1), std::vector<int> { delay });
    EXPECT_EQ (actions (1), (std::vector<rig::FootswitchAction> { { hall, "mix", 15.0f, 40.0f } }));
    EXPECT_TRUE (probe.rowText (0).startsWith (testing_support::drawn (ui::blockName (block (2))))) << probe.rowText (0);

    // Two plain rows of one block collapse: the second, reversed and back, is written as the first.
    p.parts().rig.setFootswitchFunctions (1, { delay }, { { delay, {}, 1.0f, 1.0f } });
    dialog.refresh();
    ASSERT_EQ (probe.rowCount(), 2);
    // The second row turns from 1/1 into 0/1, the same plain on/off as the first, so the uid is
    // kept once and a row disappears.
    probe.offButton (1).onClick();
    EXPECT_EQ (uids (1), std::vector<int> { delay });
    EXPECT_TRUE (actions (1).empty());
    EXPECT_EQ (probe.rowCount(), 1);
}

TEST_F (FsEditor, StateReadBeforeTheCommitIsPutBack)
{
    const int delay = block (2).uid();
    p.parts().rig.assignFootswitch (4, delay);
    p.parts().footswitches.setFootswitch (4, true);
    dialog.open (4);
    probe.removeButton (0).triggerClick();
    // triggerClick() only posts the click, so messages must run before the result is read. Calling
    // onClick() directly, as other tests do, runs the handler at once.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (probe.rowCount(), 0);
    EXPECT_TRUE (uids (4).empty());
    EXPECT_TRUE (footswitchOn (4)); // what it was before the commit

    // Held: the pedal goes off at once; "Limpar pedal" empties it.
    p.parts().rig.assignFootswitch (6, delay);
    // Switched on first, so that the later check for off shows that choosing hold released it.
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
    ASSERT_EQ (probe.rowCount(), 14);
    const juce::Rectangle<int> panel (270, 30, 780, 810); // as high as the view less 60
    EXPECT_TRUE (paintDialog().filledBox (panel.toFloat()));
    auto* content = probe.rowsView().getViewedComponent();
    EXPECT_GT (content->getHeight(), probe.rowsView().getHeight());
    // Row 13 starts at 13 * 62 = 806 and ends at 860, beyond what even the tallest panel can show
    // without scrolling.
    const juce::Rectangle<int> lastRow (0, 13 * probe.rowStep, content->getWidth(), 54);
    EXPECT_TRUE (probe.paintList().filledBox (lastRow.toFloat()));
    EXPECT_GE (probe.addButton().getY(), lastRow.getBottom());
    for (int row = 0; row < 14; ++row)
        EXPECT_EQ (probe.onButton (row).getHeight(), 34);
    // The viewport limits the position to the end of its content, so asking for the full height
    // scrolls to the very bottom.
    probe.rowsView().setViewPosition (0, content->getHeight());
    // Both rectangles are in the scrolled content's coordinates; the next check uses the dialog's.
    EXPECT_TRUE (probe.rowsView().getViewArea().contains (probe.addButton().getBounds()));
    EXPECT_TRUE (probe.rowsView().getBounds().getBottom() <= panel.getBottom());
}

TEST_F (FsEditor, APresetLoadedUnderTheDialogIsNeverWrittenThrough)
{
    const auto files = savePresets (1);
    const int hall = block (3).uid();
    p.parts().rig.setFootswitchFunctions (2, {}, { { hall, "mix", 15.0f, 40.0f } });
    dialog.open (2);
    ASSERT_EQ (probe.rowCount(), 1);
    auto* remove = &probe.removeButton (0);

    ASSERT_TRUE (p.parts().presets.loadPreset (files[0]).isEmpty()); // by MIDI, say, while the dialog is open
    // `auto` makes a copy here. A reference would follow the rig, and the comparison below would
    // then compare the list with itself.
    const auto loaded = actions (2);
    remove->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // Removing, editing a value and picking a colour are each tried on the stale dialog before it
    // is told to close; none may reach the loaded preset.
    probe.onButton (0).onClick();
    dialog.mouseUp (testing_support::mouseEvent (dialog, swatchAreas()[3].getCentre()));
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
    ASSERT_EQ (probe.rowCount(), 1);
    ASSERT_FALSE (probe.rowText (0).isEmpty());
    // The same uid now names a block of another type, whose parameters differ.
    ASSERT_NE (p.parts().rig.replaceBlock ({ 1, 0, 0 }, "pitch_whammy"), nullptr);
    EXPECT_EQ (p.parts().rig.findBlock (delay)->type().id, "pitch_whammy");
    EXPECT_EQ (probe.rowText (0), juce::String());
    // No result is checked: painting the whole dialog just has to get through a row whose
    // parameter no longer belongs to its block.
    paintDialog();
    probe.onButton (0).onClick();
    // The stored function survives untouched: the click neither edits the value nor drops the row
    // from the rig.
    EXPECT_EQ (actions (0)[0].on, 60.0f);
}
} // namespace
