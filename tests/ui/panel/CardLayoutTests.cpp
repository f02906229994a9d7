/*
 * Checks the arithmetic behind the parameter cards: how a panel's size and card count become a
 * grid, where a knob, choice or switch lies inside a card, what text a value shows and how a
 * knob's travel is skewed. The functions under test are called directly with plain numbers, so no
 * component or window is built. In the layout tests a grid from gridFor feeds slotBounds, and a
 * card rectangle feeds the part functions. The expected numbers are written as sums where that
 * shows the insets.
 */
#include "ui/panel/CardLayout.h"
#include "ui/panel/CardValues.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using namespace ui;

TEST (CardLayout, GridFollowsThePanelSize)
{
    struct Case
    {
        const char* name;
        int width, height, slots;
        int columns, rows, cardWidth, cardHeight;
        bool compact;
    };
    // The widths follow from a 16 px margin at each side and 10 px between cards. For 900 px and
    // five columns that is (868 - 4 x 10) / 5 = 165.6, cut to 165; eight columns give (868 - 70) /
    // 8 = 99.75, cut to 99.
    const Case cases[] = {
        // W 868, Hc 342: five columns give three rows of 90 px, which is tall enough to stop there.
        { "eleven knobs in 900 x 400", 900, 400, 11, 5, 3, 165, 90, true },
        { "narrow panel: one column", 149, 400, 3, 1, 3, 117, 90, true },
        { "one card in a tall panel stops at 150 px", 900, 1000, 1, 5, 1, 165, 150, false },
        { "many cards in a low panel never go below 64 px", 900, 120, 20, 8, 3, 99, 64, true },
        { "a single row of four gets tall cards", 700, 320, 4, 4, 1, 159, 150, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto grid = cardLayout::gridFor (c.width, c.height, c.slots);
        EXPECT_EQ (grid.columns, c.columns);
        EXPECT_EQ (grid.rows, c.rows);
        EXPECT_EQ (grid.cardWidth, c.cardWidth);
        EXPECT_EQ (grid.cardHeight, c.cardHeight);
        EXPECT_EQ (grid.compact, c.compact);
    }
}

TEST (CardLayout, SlotsAndPartsOfACard)
{
    const auto grid = cardLayout::gridFor (900, 400, 11);
    EXPECT_EQ (cardLayout::slotBounds (grid, 0), juce::Rectangle<int> (16, 70, 165, 90));
    // Slots count from 0 along the rows: with five columns slot 6 is row 1, column 1, so it lies
    // one pitch right (165 + 10) and one pitch down (90 + 10) of slot 0.
    EXPECT_EQ (cardLayout::slotBounds (grid, 6), juce::Rectangle<int> (16 + 175, 170, 165, 90));

    // Compact knob card: knob at the right, value at the bottom left.
    const juce::Rectangle<int> compactCard (16, 70, 165, 90);
    // The compact card's inner area is 12 px in from the sides and 8 px from top and bottom: (28,
    // 78, 141, 74). The expected sums start from it.
    const auto compact = cardLayout::knobParts (compactCard, true);
    EXPECT_EQ (compact.knob, juce::Rectangle<int> (28 + 141 - 64, 94, 64, 58));
    EXPECT_EQ (compact.label, juce::Rectangle<int> (28, 78 + 74 - 22, 141 - 64 - 4, 22));

    // Tall knob card: knob centred over a 74 px value well.
    const juce::Rectangle<int> tallCard (16, 70, 160, 150);
    // The 86 px knob is taller than the 80 px left for it, so centring gives 102 + (80 - 86) / 2 =
    // 99, 3 px above that space.
    const auto tall = cardLayout::knobParts (tallCard, false);
    EXPECT_EQ (tall.label, juce::Rectangle<int> (28 + (136 - 74) / 2, 102 + 84, 74, 22));
    EXPECT_EQ (tall.knob, juce::Rectangle<int> (28 + (136 - 86) / 2, 102 + (80 - 86) / 2, 86, 86));

    EXPECT_EQ (cardLayout::choiceBounds (compactCard, true), juce::Rectangle<int> (28, 78 + 74 - 28, 139, 28));
    EXPECT_EQ (cardLayout::switchBounds (compactCard, true), juce::Rectangle<int> (28, 94, 90, 58));
    // The two selectors sit at the same height whenever the slot is at least 52 px high.
    EXPECT_EQ (cardLayout::startSelectorBounds (compactCard), cardLayout::endSelectorBounds (compactCard));
}

TEST (CardValues, TextsOfThePages)
{
    struct Case
    {
        const char* name;
        juce::String text, expected;
    };
    // The side letter follows the sign before rounding, so 0.3 reads R0 and not C. Halves go to
    // the even neighbour: 2.5 gives 2 and -3.5 gives 4.
    const Case cases[] = {
        { "balance centre", cardValues::side (0.0), "C" },
        { "balance 0.3", cardValues::side (0.3), "R0" },
        { "balance -0.4", cardValues::side (-0.4), "L0" },
        { "balance -30", cardValues::side (-30.0), "L30" },
        { "balance 45", cardValues::side (45.0), "R45" },
        { "a half goes to the even side", cardValues::side (2.5), "R2" },
        { "the other half too", cardValues::side (-3.5), "L4" },
        { "pan 100", cardValues::side (100.0), "R100" },
        { "width 0.5", cardValues::width (0.5), tr ("Mono") },
        { "width 0", cardValues::width (0.0), tr ("Mono") },
        { "width 0.51", cardValues::width (0.51), "1%" },
        { "width 100", cardValues::width (100.0), "100%" },
        { "level -40", cardValues::decibels (-40.0), "-40.0 dB" },
        { "level 3", cardValues::decibels (3.0), "3.0 dB" },
        { "merge level minimum", cardValues::decibels (-48.0), "-48.0 dB" },
        { "merge level maximum", cardValues::decibels (12.0), "12.0 dB" },
        { "release", cardValues::milliseconds (100.4), "100 ms" },
        { "split balance -25", cardValues::splitBalance (-25.0), "A 25%" },
        { "split balance 0", cardValues::splitBalance (0.0), "A = B" },
        { "split balance 40", cardValues::splitBalance (40.0), "B 40%" },
        { "crossover 500", cardValues::crossover (500.0), "500 Hz" },
        { "crossover 1000", cardValues::crossover (1000.0), "1.00 kHz" },
        { "crossover 12000", cardValues::crossover (12000.0), "12.00 kHz" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.text, c.expected);
    }
}

TEST (CardValues, KnobSkewPutsTheCentreMidTravel)
{
    // The skew is log (0.5) / log (p), p being the centre's share of the range: here p = 0.1,
    // which gives 0.30103.
    EXPECT_NEAR (cardValues::knobSkew (0.0f, 1000.0f, 100.0f), 0.30103f, 1e-5f);
    // A centre on or beyond an end has no usable logarithm ratio and falls back to 1, a linear
    // knob. The last range gets 1 from the formula itself, as its centre is already halfway.
    for (const auto& [min, max, centre] : { std::tuple { 0.0f, 10.0f, 0.0f }, std::tuple { 0.0f, 10.0f, 10.0f },
                                             std::tuple { 0.0f, 10.0f, 12.0f }, std::tuple { -12.0f, 12.0f, 0.0f } })
        EXPECT_FLOAT_EQ (cardValues::knobSkew (min, max, centre), 1.0f);

    const juce::NormalisableRange<double> uneven (-60.0, 12.0, 0.0, cardValues::knobSkew (-60.0f, 12.0f, 0.0f));
    EXPECT_NEAR (uneven.convertTo0to1 (0.0), 0.5, 1e-6);

    const juce::NormalisableRange<double> release (5.0, 1000.0, 0.0, cardValues::releaseSkew());
    EXPECT_NEAR (release.convertFrom0to1 (0.5), 100.0, 1e-9);
    EXPECT_EQ (cardValues::milliseconds (release.convertFrom0to1 (0.0)), "5 ms");
    EXPECT_EQ (cardValues::milliseconds (release.convertFrom0to1 (1.0)), "1000 ms");

    // For 40 to 12000 Hz with 800 Hz in the middle, p = 760 / 11960 = 0.0635, and log (0.5) / log
    // (p) gives this value.
    EXPECT_NEAR (cardValues::crossoverSkew(), 0.25150436, 1e-8);
    const juce::NormalisableRange<double> crossover (40.0, 12000.0, 0.0, cardValues::crossoverSkew());
    EXPECT_NEAR (crossover.convertFrom0to1 (0.5), 800.0, 1e-9);
}
} // namespace
