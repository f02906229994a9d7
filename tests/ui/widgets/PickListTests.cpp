// The footswitch dialogs' list and heading.
#include "tests/ui/stage/GigViewHarness.h"
#include "ui/widgets/PickList.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::Picture;

TEST (PickList, RowsHighlightAndSelection)
{
    const testing_support::RigFonts fonts;
    EXPECT_EQ (ui::PickList ({}).getNumRows(), 0); // no row count given

    std::vector<int> told;
    std::vector<juce::Rectangle<float>> contentAreas;
    // The three callbacks give the row count, paint a row's content and hear of a selection. Both
    // vectors are declared before the list, so they outlive the lambdas that hold references to
    // them.
    ui::PickList list ({ [] { return 5; },
                         [&] (int, juce::Graphics&, juce::Rectangle<float> area, bool) { contentAreas.push_back (area); },
                         [&] (int row) { told.push_back (row); } });
    list.setSize (200, 300);
    EXPECT_EQ (list.getRowHeight(), 38);

    list.selectRow (2);
    list.selectRow (2); // already selected: not told again
    list.deselectAllRows();
    list.selectRow (4);
    // Deselecting adds no entry, so the handler hears only of rows that become selected.
    EXPECT_EQ (told, (std::vector<int> { 2, 4 }));

    const Picture row (200, 38, [&] (juce::Graphics& g) { list.paintListBoxItem (4, g, 200, 38, true); });
    // Checked before the second picture below, whose painting may record another area.
    ASSERT_EQ (contentAreas.size(), 1u);
    // The highlight thus spans x 3 to 197: 15 - 12 = 3, and 170 + 24 = 194 wide.
    EXPECT_EQ (contentAreas[0], juce::Rectangle<float> (15.0f, 1.5f, 170.0f, 35.0f)); // 12 px inside the highlight
    // The highlight fades from amber at its left edge to almost nothing at its right.
    const auto left = row.image.getPixelAt (5, 19), right = row.image.getPixelAt (194, 19);
    EXPECT_NEAR (left.getAlpha(), 0x38, 6);
    EXPECT_NEAR (right.getAlpha(), 0x0c, 6);
    EXPECT_TRUE (row.filledWith (juce::Colour (0x59ff8a1c)));

    const Picture plain (200, 38, [&] (juce::Graphics& g) { list.paintListBoxItem (3, g, 200, 38, false); });
    // The content painter here only records its area, so a transparent middle pixel means no
    // highlight was drawn.
    EXPECT_EQ (plain.image.getPixelAt (100, 19).getAlpha(), 0);
}

TEST (PickList, DialogTitle)
{
    const testing_support::RigFonts fonts;
    const Picture tall (300, 46, [] (juce::Graphics& g) { ui::dialogTitle (g, { 0, 0, 300, 46 }, "Footswitch 3", "What it does"); });
    // Stops the test here when nothing was drawn, as front() on an empty list is undefined.
    ASSERT_FALSE (tall.glyphs.empty());
    EXPECT_EQ (tall.glyphs.front().font.getTypefaceName(), "TV Title");
    EXPECT_FLOAT_EQ (tall.glyphs.front().font.getHeight(), 21.0f);
    EXPECT_EQ (tall.glyphs.front().colour, juce::Colour (0xfff2f2f5));
    // The subtitle has the strip below the title's 28 px, 46 - 28 = 18 high. The text read back
    // carries no spaces.
    EXPECT_EQ (tall.textIn ({ 0, 28, 300, 18 }), "Whatitdoes");

    // Under 28 px the title takes the whole height and the subtitle none.
    const Picture low (300, 24, [] (juce::Graphics& g) { ui::dialogTitle (g, { 0, 0, 300, 24 }, "Footswitch 3", "What it does"); });
    EXPECT_EQ (low.textIn ({ 0, 0, 300, 24 }), "Footswitch3");

    const Picture narrow (60, 46, [] (juce::Graphics& g) { ui::dialogTitle (g, { 0, 0, 60, 46 }, "A very long title indeed", {}); });
    const auto cut = narrow.textIn ({ 0, 0, 60, 28 });
    // Either the single ellipsis character (U+2026) or three dots counts as a cut title.
    EXPECT_TRUE (cut.endsWith (juce::String::charToString (0x2026)) || cut.endsWith ("...")) << cut;
}
} // namespace
