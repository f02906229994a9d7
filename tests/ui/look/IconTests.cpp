/*
 * Paints the header icons and text marks into offscreen pictures and probes chosen points for ink.
 * Expected positions are worked out here from fractions of the icon's square, so a change of
 * proportion or centring in the drawing code shows up as a missed probe. The boxes for icons are
 * wider than high, which tests that the drawing keeps to the centred square. Areas without width
 * must leave the picture empty, and a mark inside text must take its place between the letters.
 */
#include "tests/ui/support/PaintProbe.h"
#include "ui/look/Icons.h"
#include "ui/look/Marks.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::Painting;

constexpr float pi = juce::MathConstants<float>::pi;

/** Where the first stroke lies walking from `fromRadius` to `toRadius` along a ray from `centre`. */
float strokeRadius (const Painting& p, juce::Point<float> centre, float angle, float fromRadius, float toRadius)
{
    // Image y grows downwards, so an angle of -pi / 2 points up and larger angles turn clockwise.
    const juce::Point<float> direction (std::cos (angle), std::sin (angle));
    const float along = p.middleOfFirstLitRun (centre + direction * fromRadius, centre + direction * toRadius);
    // The probe gives a distance from the start of the walk, negative when nothing is lit. Walking
    // inwards it has to be subtracted: a stroke 6.5 px into a walk from 100 to 0 lies at radius
    // 93.5.
    return along < 0.0f ? -1.0f : fromRadius + (toRadius > fromRadius ? along : -along);
}

TEST (HeaderIcons, GearTeethRootsAndHoleSitAtTheirRadii)
{
    // A box wider than high: the gear takes the centred square whose side is the height.
    const Painting p (400, 200, [] (juce::Graphics& g) { ui::drawGearIcon (g, { 0.0f, 0.0f, 400.0f, 200.0f }, juce::Colours::white); });
    // Centre of the 400 by 200 box; the gear's square therefore spans x = 100 to 300.
    const juce::Point<float> c (200.0f, 100.0f);
    const float m = 200.0f;
    // Tooth tops and roots are chords between two points 2 pi / 32 apart: their middles lie cos (pi / 32) in.
    const float chord = std::cos (pi / 32.0f);
    // The teeth repeat every pi / 4. The first one's middle lies pi / 16 clockwise from straight
    // up, and the root follows half a period later.
    const float toothMiddle = -pi / 2.0f + pi / 16.0f, rootMiddle = toothMiddle + pi / 8.0f;

    // Coming from outside, the first stroke is the outline: 0.47 * 200 * cos (pi / 32) is about
    // 93.5 px for a tooth and 71.6 px for a root.
    EXPECT_NEAR (strokeRadius (p, c, toothMiddle, 100.0f, 0.0f), 0.47f * m * chord, 1.0f);
    EXPECT_NEAR (strokeRadius (p, c, rootMiddle, 100.0f, 0.0f), 0.36f * m * chord, 1.0f);
    // Coming from the centre, the first stroke is the hole's edge at 28 px. It is a curve and not
    // a chord, so no cosine applies.
    EXPECT_NEAR (strokeRadius (p, c, rootMiddle, 0.0f, 100.0f), 0.14f * m, 1.0f);
    for (int k = 1; k < 8; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_NEAR (strokeRadius (p, c, toothMiddle + (float) k * pi / 4.0f, 100.0f, 0.0f), 0.47f * m * chord, 1.0f);
    }
    // The middle row must stay empty on both sides of the square, or the gear has been stretched
    // to the box's width.
    for (int x = 0; x < 400; x += 2)
    {
        if (x < 100 || x > 300)
        {
            ASSERT_FALSE (p.lit ((float) x, 100.0f)) << x;
        }
    }
}

TEST (HeaderIcons, FootswitchGridHasEightPadsWithDots)
{
    const Painting p (300, 200, [] (juce::Graphics& g) { ui::drawFootswitchGridIcon (g, { 0.0f, 0.0f, 300.0f, 200.0f }, juce::Colours::white); });
    // The 200 px square starts 50 px in, half of the spare width. The first pad's centre is then x
    // = 50 + 200 * 0.145 = 79, y = 200 * 0.34 = 68.
    const float x0 = 50.0f, m = 200.0f;
    const float columns[][2] = { { 0.06f, 0.23f }, { 0.295f, 0.465f }, { 0.53f, 0.70f }, { 0.765f, 0.935f } };
    const float rows[][2] = { { 0.22f, 0.46f }, { 0.54f, 0.78f } };
    for (const auto& row : rows)
        for (const auto& column : columns)
        {
            const float cx = x0 + m * (column[0] + column[1]) / 2.0f, cy = m * (row[0] + row[1]) / 2.0f;
            SCOPED_TRACE (juce::String (cx) + ", " + juce::String (cy));
            EXPECT_TRUE (p.lit (cx, cy));                         // the dot
            // The probe is 12 px below the centre, past the dot but well short of the pad's edge
            // at 24 px, so a filled pad would fail.
            EXPECT_FALSE (p.lit (cx, cy + 0.06f * m));            // inside the pad
            EXPECT_TRUE (p.lit (cx, m * row[1]));                 // the pad's bottom edge
            EXPECT_FALSE (p.lit (x0 + m * (column[1] + 0.03f), cy)); // the gap to the next pad
        }
}

TEST (HeaderIcons, TunerMidiAndPencilIconsFillTheCentredSquare)
{
    // Points are fractions of the centred square. The first five of "midi" lie on a circle of
    // radius 0.27 about (0.5, 0.56), at steps of 45 degrees: 0.5 - 0.27 * cos (45 degrees) =
    // 0.309081.
    const struct { const char* name; std::function<void (juce::Graphics&, juce::Rectangle<float>)> draw;
                   std::vector<juce::Point<float>> lit, clear; } cases[] = {
        { "tuner", [] (juce::Graphics& g, juce::Rectangle<float> a) { ui::drawTunerIcon (g, a, juce::Colours::white, 4.0f); },
          { { 0.36f, 0.3f }, { 0.64f, 0.3f }, { 0.5f, 0.8f }, { 0.21f, 0.26f } }, { { 0.5f, 0.3f }, { 0.5f, 0.98f } } },
        { "midi", [] (juce::Graphics& g, juce::Rectangle<float> a) { ui::drawMidiIcon (g, a, juce::Colours::white, 4.0f); },
          { { 0.23f, 0.56f }, { 0.309081f, 0.369081f }, { 0.5f, 0.29f }, { 0.690919f, 0.369081f }, { 0.77f, 0.56f },
            { 0.5f, 0.84f }, { 0.5f, 0.08f } },
          { { 0.5f, 0.56f }, { 0.5f, 0.16f } } },
        { "pencil", [] (juce::Graphics& g, juce::Rectangle<float> a) { ui::drawPencilIcon (g, a, juce::Colours::white, 4.0f); },
          { { 0.12f, 0.79f }, { 0.75f, 0.25f }, { 0.21f, 0.88f }, { 0.65f, 0.35f } }, { { 0.48f, 0.52f }, { 0.3f, 0.3f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const Painting p (300, 100, [&] (juce::Graphics& g) { c.draw (g, { 0.0f, 0.0f, 300.0f, 100.0f }); });
        // The square covers x = 100 to 200 of the 300 px box, hence the offset on x only.
        for (auto point : c.lit)
            EXPECT_TRUE (p.lit (100.0f + 100.0f * point.x, 100.0f * point.y)) << point.toString();
        for (auto point : c.clear)
            EXPECT_FALSE (p.lit (100.0f + 100.0f * point.x, 100.0f * point.y)) << point.toString();
        // Left of the square: an icon stretched over the whole box could put ink here.
        EXPECT_FALSE (p.lit (50.0f, 50.0f));
    }
}

TEST (HeaderIcons, AreaWithoutSizeDrawsNothing)
{
    // One shared signature lets icons with and without a stroke width run through the same loop.
    const std::function<void (juce::Graphics&, juce::Rectangle<float>)> icons[] = {
        [] (juce::Graphics& g, juce::Rectangle<float> a) { ui::drawTunerIcon (g, a, juce::Colours::white, 2.0f); },
        [] (juce::Graphics& g, juce::Rectangle<float> a) { ui::drawMidiIcon (g, a, juce::Colours::white, 2.0f); },
        [] (juce::Graphics& g, juce::Rectangle<float> a) { ui::drawPencilIcon (g, a, juce::Colours::white, 2.0f); },
        [] (juce::Graphics& g, juce::Rectangle<float> a) { ui::drawFootswitchGridIcon (g, a, juce::Colours::white); },
        [] (juce::Graphics& g, juce::Rectangle<float> a) { ui::drawGearIcon (g, a, juce::Colours::white); },
    };
    for (const auto& draw : icons)
        for (const auto area : { juce::Rectangle<float> (20.0f, 20.0f, 0.0f, 0.0f), { 20.0f, 0.0f, 0.0f, 40.0f } })
        {
            // `draw` refers to the array element itself, so the subtraction gives the icon's
            // index.
            SCOPED_TRACE ((&draw - icons) * 10 + (int) area.getHeight());
            EXPECT_EQ (Painting (40, 40, [&] (juce::Graphics& g) { draw (g, area); }).maxAlpha(), 0);
        }
}

TEST (Marks, CrossAndSwapArrowsAreDrawnAsPaths)
{
    const auto cross = Painting (40, 40, [] (juce::Graphics& g) { ui::drawMark (g, 0x2715, { 0.0f, 0.0f, 40.0f, 40.0f }, juce::Colours::white, 3.0f); });
    for (auto lit : { juce::Point<float> (20, 20), { 10, 10 }, { 30, 30 }, { 10, 30 }, { 30, 10 } })
        EXPECT_TRUE (cross.lit (lit.x, lit.y)) << lit.toString();
    // Straight above and straight left of the centre lie between the arms; ink here would mean a
    // plus sign or a filled shape.
    for (auto clear : { juce::Point<float> (20, 10), { 10, 20 } })
        EXPECT_FALSE (cross.lit (clear.x, clear.y)) << clear.toString();

    const auto arrows = Painting (40, 40, [] (juce::Graphics& g) { ui::drawMark (g, 0x21c4, { 0.0f, 0.0f, 40.0f, 40.0f }, juce::Colours::white, 3.0f); });
    // Arrow to the right above, arrow to the left below, their heads at opposite ends.
    const float upper = 7.2f + 0.25f * 25.6f, lower = 7.2f + 0.75f * 25.6f;
    // Both shafts cross the middle, at y = 13.6 and 26.4: a quarter and three quarters down a 25.6
    // px square centred in the 40 px box.
    EXPECT_TRUE (arrows.lit (20.0f, upper));
    EXPECT_TRUE (arrows.lit (20.0f, lower));
    EXPECT_FALSE (arrows.lit (20.0f, 20.0f));
    // Three pixels off the shaft only a head has ink, so these four probes tell which end each
    // arrow points to.
    EXPECT_TRUE (arrows.lit (33.0f, upper - 3.0f));
    EXPECT_FALSE (arrows.lit (7.0f, upper - 3.0f));
    EXPECT_TRUE (arrows.lit (7.0f, lower + 3.0f));
    EXPECT_FALSE (arrows.lit (33.0f, lower + 3.0f));
}

TEST (Marks, TextWithMarksSetsTheMarkBetweenItsNeighbours)
{
    const juce::Font font (20.0f);
    // The escaped bytes are the UTF-8 form of U+21C4, the same mark whose width is asked for
    // below.
    const auto text = juce::String::fromUTF8 ("I\xe2\x87\x84I");
    EXPECT_TRUE (ui::containsDrawnMark (text));
    const Painting p (200, 40, [&] (juce::Graphics& g) {
        ui::drawTextWithMarks (g, text, font, { 0.0f, 0.0f, 200.0f, 40.0f }, juce::Justification::centred, juce::Colours::white);
    });
    const float width = 2.0f * font.getStringWidthFloat ("I") + ui::markWidth (0x21c4, font);
    // Recomputes the centred layout, letter, mark, letter, to know where the mark should start.
    const float left = 100.0f - width / 2.0f, markLeft = left + font.getStringWidthFloat ("I");
    int litColumnsInMark = 0;
    // Three pixels at each end are left out so that ink of the neighbouring letters is not
    // counted. The break counts a column once, however many of its pixels are lit.
    for (float x = markLeft + 3.0f; x < markLeft + ui::markWidth (0x21c4, font) - 3.0f; x += 1.0f)
        for (float y = 5.0f; y < 35.0f; y += 1.0f)
            if (p.lit (x, y))
            {
                ++litColumnsInMark;
                break;
            }
    EXPECT_GT (litColumnsInMark, 8);
    EXPECT_FALSE (p.lit (left - 2.0f, 20.0f));
}
} // namespace
