#include "tests/ui/support/PaintProbe.h"
#include "ui/look/Glyphs.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::Painting;

/** A glyph drawn in white into a 400 px square: one glyph unit is 10 px. */
Painting glyphPainting (const juce::String& key, juce::Colour colour = juce::Colours::white)
{
    return Painting (400, 400, [&] (juce::Graphics& g) { ui::drawGlyph (g, key, { 0.0f, 0.0f, 400.0f, 400.0f }, colour); });
}

juce::Colour at (const Painting& p, float glyphX, float glyphY)
{
    return p.image.getPixelAt ((int) (10.0f * glyphX), (int) (10.0f * glyphY));
}

TEST (Glyphs, EveryKeyHasItsElementsInsideTheBox)
{
    const std::map<juce::String, size_t> counts { { "amp", 6 }, { "cab", 4 }, { "drive", 1 }, { "delay", 5 },
                                                  { "reverb", 4 }, { "dyn", 3 }, { "pitch", 4 }, { "mod", 2 },
                                                  { "eq", 4 }, { "util", 3 }, { "cap_amp", 6 }, { "cap_combo", 6 },
                                                  { "cap_pedal", 6 }, { "cap_default", 1 }, { "ir", 7 } };
    const auto& glyphs = ui::glyphs();
    EXPECT_EQ (glyphs.size(), counts.size());
    for (const auto& [key, count] : counts)
    {
        SCOPED_TRACE (key);
        const auto found = glyphs.find (key);
        ASSERT_NE (found, glyphs.end());
        EXPECT_EQ (found->second.size(), count);
        for (const auto& element : found->second)
        {
            EXPECT_FALSE (element.path.isEmpty());
            EXPECT_TRUE (juce::Rectangle<float> (2.0f, 2.0f, 36.0f, 36.0f).contains (element.path.getBounds()))
                << element.path.getBounds().toString();
        }
    }
}

TEST (Glyphs, KnobsOfTheEqHideTheLineUnderThem)
{
    const auto p = glyphPainting ("eq");
    for (const auto knob : { juce::Point<float> (15.0f, 14.0f), { 26.0f, 27.0f }, { 34.0f, 20.5f } })
    {
        SCOPED_TRACE (knob.toString());
        EXPECT_EQ (at (p, knob.x, knob.y), juce::Colours::black);
        EXPECT_EQ (at (p, knob.x + 3.0f, knob.y), juce::Colours::white); // the outline
    }
    EXPECT_EQ (at (p, 4.5f, 24.0f), juce::Colours::white); // the curve's start
}

TEST (Glyphs, EachKindDrawsItsOwnWay)
{
    const auto translucent = juce::Colours::white.withAlpha ((juce::uint8) 200);
    // "dyn" starts with a dashed line from (5, 12) to (25, 12): 3 units drawn, 3 left out.
    const auto dyn = glyphPainting ("dyn", translucent);
    EXPECT_EQ (at (dyn, 6.5f, 12.0f).getAlpha(), 200);
    EXPECT_EQ (at (dyn, 9.5f, 12.0f).getAlpha(), 0);
    EXPECT_EQ (at (dyn, 12.5f, 12.0f).getAlpha(), 200);

    // The second wave of "mod" is dimmed: white at 0.45 of the painter's alpha.
    const auto mod = glyphPainting ("mod", translucent);
    EXPECT_EQ (at (mod, 4.0f, 25.0f).getAlpha(), 90);
    EXPECT_EQ (at (mod, 4.0f, 20.0f).getAlpha(), 200);

    // The speaker's dust cap of "cab" is filled; the cone round it is a line.
    const auto cab = glyphPainting ("cab");
    EXPECT_EQ (at (cab, 20.0f, 21.0f), juce::Colours::white);
    EXPECT_EQ (at (cab, 20.0f, 25.5f).getAlpha(), 0);
    EXPECT_EQ (at (cab, 20.0f, 28.5f), juce::Colours::white);
}

TEST (Glyphs, GlyphIsScaledAboutTheBoxCentreAndUnknownKeysDrawNothing)
{
    // "cap_default" is one zigzag whose level runs at y = 20 from x = 6 to 10 and from 27 to 34.
    const Painting p (300, 100, [] (juce::Graphics& g) { ui::drawGlyph (g, "cap_default", { 100.0f, 0.0f, 100.0f, 100.0f }, juce::Colours::white); });
    EXPECT_TRUE (p.lit (100.0f + 2.5f * 8.0f, 50.0f));
    EXPECT_TRUE (p.lit (100.0f + 2.5f * 31.0f, 50.0f));
    EXPECT_FALSE (p.lit (100.0f + 2.5f * 8.0f, 40.0f));

    const auto none = glyphPainting ("no such glyph");
    EXPECT_EQ (none.maxAlpha(), 0);
}
} // namespace
