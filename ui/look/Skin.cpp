/*
 * Paints the shared surfaces of the interface as stacks of simple fills, back to front: a shadow
 * or halo, a body with a vertical gradient, then thin lines for rim and sheen. Nothing is
 * remembered between calls; a surface follows from its arguments and the colour table alone. The
 * private helpers carry the repeated work, and the dialog panel is put together from the glow and
 * the panel. Several surfaces paint a little outside the rectangle they are given, so a caller
 * that repaints one must allow for that margin.
 */
#include "ui/look/Skin.h"

#include "ui/look/Colours.h"

namespace ui::skin
{
namespace
{
/** The colour at a fraction of its own alpha. */
juce::Colour scaledAlpha (juce::Colour colour, float fraction)
{
    // Scales the colour's own alpha instead of setting a new one, so a half-transparent colour
    // stays weaker in proportion: alpha 128 at 0.9 becomes 115. The cap keeps a fraction above 1
    // from wrapping round in eight bits.
    return colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (fraction * (float) colour.getAlpha())));
}

// Ties the gradient to the rectangle's own top and bottom, so the two end colours are reached
// whatever its height.
void fillVertical (juce::Graphics& g, juce::Rectangle<float> r, float radius, juce::Colour top, juce::Colour bottom)
{
    g.setGradientFill ({ top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false });
    g.fillRoundedRectangle (r, radius);
}

/** The rectangle shrunk by `by` on every side, never below zero size. */
juce::Rectangle<float> shrunk (juce::Rectangle<float> r, float by)
{
    // A negative `by` grows the rectangle instead, which `glow` relies on. A width of 1 shrunk by
    // 0.6 gives 0, not -0.2.
    return { r.getX() + by, r.getY() + by, juce::jmax (0.0f, r.getWidth() - 2.0f * by), juce::jmax (0.0f, r.getHeight() - 2.0f * by) };
}
} // namespace

void inset (juce::Graphics& g, juce::Rectangle<float> r, float radius)
{
    fillVertical (g, r, radius, colours::insetTop, colours::insetBottom);

    // The shadow takes 40 % of the height, at most 7 pixels: 4 for a well 10 high, 7 from 17.5 on.
    // An empty well skips it.
    if (const float shadowDepth = juce::jmin (0.4f * r.getHeight(), 7.0f); shadowDepth > 0.0f)
    {
        // The shadow is a plain rectangle, so it is clipped to the rounded well or it would darken
        // the corners outside. The saved state lifts that clip again at the end of the block.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path well;
        well.addRoundedRectangle (r, radius);
        g.reduceClipRegion (well);
        g.setGradientFill ({ colours::insetShadow, r.getX(), r.getY(),
                             juce::Colours::transparentBlack, r.getX(), r.getY() + shadowDepth, false });
        g.fillRect (r);
    }

    g.setColour (colours::insetRim);
    // Half a pixel inwards keeps the one-pixel stroke wholly inside the rectangle.
    g.drawRoundedRectangle (shrunk (r, 0.5f), radius, 1.0f);
    g.setColour (colours::insetLip);
    // The lip lies in the pixel row below the rectangle, not inside it.
    g.fillRect (juce::Rectangle<float> (r.getX() + radius, r.getBottom(), r.getWidth() - 2.0f * radius, 1.0f));
}

void raised (juce::Graphics& g, juce::Rectangle<float> r, float radius, bool hover, bool pressed, juce::Colour accent)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    g.setColour (colours::raisedShadow);
    // Painted before the body, which hides all but half a pixel at the sides and 2.5 pixels below.
    g.fillRoundedRectangle ({ x - 0.5f, y + 1.5f, juce::jmax (0.0f, w + 1.0f), juce::jmax (0.0f, h + 1.0f) }, radius);

    auto top = hover ? colours::raisedHoverTop : colours::raisedTop;
    auto bottom = hover ? colours::raisedHoverBottom : colours::raisedBottom;
    // Swapping the ends of the gradient makes the face look pushed in, with the hover colours as
    // well as the plain ones.
    if (pressed)
        std::swap (top, bottom);
    fillVertical (g, r, radius, top, bottom);

    g.setColour (pressed ? colours::raisedPressedSheen : colours::raisedSheen);
    // Both lines stop 0.8 of the radius short of the sides, to stay clear of the rounded corners.
    g.fillRect (juce::Rectangle<float> (x + 0.8f * radius, y + 0.5f, w - 1.6f * radius, 1.0f));
    g.setColour (colours::raisedBaseLine);
    g.fillRect (juce::Rectangle<float> (x + 0.8f * radius, y + h - 1.0f, w - 1.6f * radius, 1.0f));

    if (accent.getAlpha() > 0)
    {
        g.setColour (scaledAlpha (accent, 0.1f));
        g.fillRoundedRectangle (r, radius);
        g.setColour (scaledAlpha (accent, 0.9f));
        g.drawRoundedRectangle (shrunk (r, 0.6f), radius, 1.3f);
    }
}

void panel (juce::Graphics& g, juce::Rectangle<float> r, float radius)
{
    g.setGradientFill ({ colours::panelTop, r.getX(), r.getY(), colours::panelBottom, r.getX(), r.getBottom(), false });
    if (radius > 0.0f)
        g.fillRoundedRectangle (r, radius);
    else
        g.fillRect (r);
    g.setColour (colours::panelSheen);
    g.fillRect (juce::Rectangle<float> (r.getX() + radius, r.getY(), r.getWidth() - 2.0f * radius, 1.0f));
}

void glow (juce::Graphics& g, juce::Rectangle<float> r, float radius, juce::Colour colour, float spread)
{
    if (spread <= 0.0f || colour.getAlpha() == 0)
        return;
    g.setColour (scaledAlpha (colour, 0.055f));
    // Six shapes from the widest to the narrowest, each faint; they overlap, so the colour builds
    // up towards `r`. A spread of 24 gives steps of 24, 20, 16, 12, 8 and 4. The radius grows with
    // each step to keep the outlines parallel.
    for (int k = 6; k >= 1; --k)
    {
        const float e = spread * (float) k / 6.0f;
        g.fillRoundedRectangle (shrunk (r, -e), radius + e);
    }
}

void dialogPanel (juce::Graphics& g, juce::Rectangle<float> r)
{
    glow (g, r, 20.0f, colours::dialogShadow, 24.0f);
    panel (g, r, 20.0f);
    g.setColour (colours::rim);
    g.drawRoundedRectangle (r.reduced (0.5f), 20.0f, 1.0f);
}

void led (juce::Graphics& g, juce::Point<float> centre, float size, juce::Colour colour, bool on)
{
    const juce::Rectangle<float> core (centre.x - size / 2.0f, centre.y - size / 2.0f, size, size);
    if (! on)
    {
        g.setColour (colours::ledOff);
        g.fillEllipse (core);
        g.setColour (colours::ledOffRim);
        g.drawEllipse (core, 0.8f);
        return;
    }
    // The halos have fixed alphas that replace the colour's own; only the core below keeps it.
    // They reach 0.9 of the size beyond the core, so a light of 8 covers 22.4 pixels.
    g.setColour (colour.withAlpha ((juce::uint8) 0x2e));
    g.fillEllipse (core.expanded (0.9f * size));
    g.setColour (colour.withAlpha ((juce::uint8) 0x52));
    g.fillEllipse (core.expanded (0.4f * size));
    g.setColour (colour);
    g.fillEllipse (core);
    g.setColour (colours::ledSpark);
    g.fillEllipse (core.getX() + 0.22f * size, core.getY() + 0.22f * size, 0.36f * size, 0.36f * size);
}

void card (juce::Graphics& g, juce::Rectangle<float> r, float radius)
{
    g.setColour (colours::cardShadow);
    // The same shape moved down by 4, of which a strip below the card stays visible.
    g.fillRoundedRectangle (r.translated (0.0f, 4.0f), radius);
    fillVertical (g, r, radius, colours::cardTop, colours::cardBottom);
    g.setColour (colours::cardRim);
    g.drawRoundedRectangle (shrunk (r, 0.5f), radius, 1.0f);
    g.setColour (colours::hairline);
    g.fillRect (juce::Rectangle<float> (r.getX() + radius, r.getY() + 0.5f, r.getWidth() - 2.0f * radius, 1.0f));
}

juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}
} // namespace ui::skin
