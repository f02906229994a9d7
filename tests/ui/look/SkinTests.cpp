/*
 * Draws one skin routine at a time into a Painting, which records the fills made, and then picks
 * layers out by their exact colour and alpha. The colour is therefore both the search key and the
 * expected value: a wrong shade shows up as a missing fill, not as a mismatch. Counts are asserted
 * before a fill is indexed, and geometry is read from the fill's outline or gradient. One test
 * also looks at a rendered pixel.
 */
#include "tests/ui/support/PaintProbe.h"
#include "ui/look/Skin.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::Painting;
namespace skin = ui::skin;

const juce::Colour accentAmber { 0xffff9f1f };

TEST (Skin, InsetShadowIsFourTenthsOfTheHeightUpToSevenPixels)
{
    // 0.4 x 10 gives 4 and 0.4 x 15 gives 6, while 0.4 x 40 would give 16 and is held at 7.
    const struct { float height, depth; } cases[] = { { 10.0f, 4.0f }, { 40.0f, 7.0f }, { 15.0f, 6.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        const Painting p (60, 60, [&] (juce::Graphics& g) { skin::inset (g, { 5.0f, 5.0f, 40.0f, c.height }, 4.0f); });
        const auto shadows = p.gradientFillsFrom (juce::Colour (0xbf000000));
        ASSERT_EQ (shadows.size(), 1u);
        const auto& gradient = *shadows[0].type.gradient;
        EXPECT_FLOAT_EQ (gradient.point1.y, 5.0f);
        EXPECT_FLOAT_EQ (gradient.point2.y - gradient.point1.y, c.depth);
        // Stop 1 is the far end of the gradient: the shadow has faded to nothing there, so no edge
        // shows at its depth.
        EXPECT_EQ (gradient.getColour (1), juce::Colour (0x00000000));
    }
}

TEST (Skin, RaisedAccentTintsAtATenthAndOutlinesAtNineTenthsOfItsAlpha)
{
    // Tint and outline scale the accent's own alpha. For the opaque amber 25.5 rounds to 0x1a and
    // 229.5 to 0xe6; at alpha 128 the same shares give 13 and 115.
    const auto paintWith = [] (juce::Colour accent) {
        return Painting (60, 40, [&] (juce::Graphics& g) { skin::raised (g, { 5.0f, 5.0f, 40.0f, 20.0f }, 6.0f, false, false, accent); });
    };
    const auto lit = paintWith (accentAmber);
    EXPECT_EQ (lit.colourFills (accentAmber.withAlpha ((juce::uint8) 0x1a)).size(), 1u);
    EXPECT_EQ (lit.colourFills (accentAmber.withAlpha ((juce::uint8) 0xe6)).size(), 1u);

    const auto half = paintWith (accentAmber.withAlpha ((juce::uint8) 0x80));
    EXPECT_EQ (half.colourFills (accentAmber.withAlpha ((juce::uint8) 13)).size(), 1u);  // 12.8 rounded
    EXPECT_EQ (half.colourFills (accentAmber.withAlpha ((juce::uint8) 115)).size(), 1u); // 115.2 rounded

    // Raising a fill's alpha to full before comparing makes amber count at whatever strength it
    // was painted.
    for (const auto& fill : paintWith (juce::Colours::transparentBlack).fills)
        EXPECT_FALSE (fill.type.isColour() && fill.type.colour.withAlpha (1.0f) == accentAmber);
}

TEST (Skin, RaisedBodyLightensOnHoverAndTurnsOverWhenPressed)
{
    // Pressing swaps the two stops of the same hover state, so the hovered pair 3d3f46 over 2b2c32
    // becomes 2b2c32 over 3d3f46.
    const struct { bool hover, pressed; juce::uint32 top, bottom; } cases[] = {
        { false, false, 0xff2a2c34, 0xff1b1c22 },
        { true, false, 0xff3d3f46, 0xff2b2c32 },
        { false, true, 0xff1b1c22, 0xff2a2c34 },
        { true, true, 0xff2b2c32, 0xff3d3f46 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hover ? "hover " : "") + (c.pressed ? "pressed" : ""));
        const Painting p (60, 40, [&] (juce::Graphics& g) { skin::raised (g, { 5.0f, 5.0f, 40.0f, 20.0f }, 6.0f, c.hover, c.pressed, {}); });
        const auto bodies = p.gradientFillsFrom (juce::Colour (c.top));
        ASSERT_EQ (bodies.size(), 1u);
        EXPECT_EQ (bodies[0].type.gradient->getColour (1), juce::Colour (c.bottom));
        // The white layer is chosen by the pressed state alone: alpha 0x1a when up and 0x08 when
        // down, hovered or not.
        EXPECT_EQ (p.colourFills (juce::Colour (c.pressed ? 0x08ffffff : 0x1affffff)).size(), 1u);
    }
}

TEST (Skin, PanelWithoutRadiusIsAPlainRectangleWithAFullWidthHighlight)
{
    const Painting p (60, 40, [] (juce::Graphics& g) { skin::panel (g, { 5.0f, 5.0f, 40.0f, 20.0f }, 0.0f); });
    // The panel covers y 5 to 24, so this is its bottom left pixel.
    EXPECT_EQ (p.image.getPixelAt (5, 24).getAlpha(), 255); // a rounded corner would leave this pixel clear
    const auto highlights = p.colourFills (juce::Colour (0x0dffffff));
    ASSERT_EQ (highlights.size(), 1u);
    EXPECT_EQ (highlights[0].outline.getBounds(), juce::Rectangle<float> (5.0f, 5.0f, 40.0f, 1.0f));
}

TEST (Skin, GlowLayersSpreadOutwardAndNothingWithoutSpreadOrColour)
{
    const juce::Rectangle<float> r (30.0f, 30.0f, 40.0f, 20.0f);
    const auto glowOf = [&] (juce::Colour colour, float spread) {
        return Painting (100, 100, [&] (juce::Graphics& g) { skin::glow (g, r, 6.0f, colour, spread); });
    };
    EXPECT_TRUE (glowOf (accentAmber, 0.0f).fills.empty());
    EXPECT_TRUE (glowOf (accentAmber.withAlpha ((juce::uint8) 0), 12.0f).fills.empty());

    const auto glow = glowOf (accentAmber, 12.0f);
    const auto layers = glow.colourFills (accentAmber.withAlpha ((juce::uint8) 14)); // 0.055 x 255 rounded
    // The layers come outermost first, from 12 pixels beyond the rectangle down to 2; the count of
    // six and the two ends are what is checked.
    ASSERT_EQ (layers.size(), 6u);
    EXPECT_EQ (layers.front().outline.getBounds(), r.expanded (12.0f));
    EXPECT_EQ (layers.back().outline.getBounds(), r.expanded (2.0f));
}

TEST (Skin, LedHalosKeepTheirAlphasAndTheCoreTheColoursOwn)
{
    const auto halfRed = juce::Colour (0x80ff0000);
    const Painting on (60, 60, [&] (juce::Graphics& g) { skin::led (g, { 30.0f, 30.0f }, 10.0f, halfRed, true); });
    ASSERT_EQ (on.fills.size(), 4u);
    // The red's own alpha 0x80 appears in the third fill alone; the two halos before it keep 0x2e
    // and 0x52 however transparent the colour is.
    const juce::uint32 expected[] = { 0x2eff0000, 0x52ff0000, 0x80ff0000, 0x8cffffff };
    // Around the 10 pixel core the halos reach 9 and 4 pixels further out. The white spot is
    // centred at 29, one pixel off the light's centre of 30.
    const juce::Rectangle<float> bounds[] = { { 16.0f, 16.0f, 28.0f, 28.0f }, { 21.0f, 21.0f, 18.0f, 18.0f },
                                              { 25.0f, 25.0f, 10.0f, 10.0f }, { 27.2f, 27.2f, 3.6f, 3.6f } };
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (on.fills[i].type.colour, juce::Colour (expected[i]));
        const auto b = on.fills[i].outline.getBounds();
        // A tolerance is needed because 27.2 and 3.6 have no exact float value.
        EXPECT_NEAR (b.getX(), bounds[i].getX(), 0.01f);
        EXPECT_NEAR (b.getWidth(), bounds[i].getWidth(), 0.01f);
    }

    const Painting off (60, 60, [&] (juce::Graphics& g) { skin::led (g, { 30.0f, 30.0f }, 10.0f, halfRed, false); });
    for (const auto& fill : off.fills)
        EXPECT_NE (fill.type.colour.withAlpha (1.0f), juce::Colours::red);
    EXPECT_EQ (off.colourFills (juce::Colour (0xff2a2b31)).size(), 1u);
}
} // namespace
