/*
 * Draws the grid's tiles, filled or empty, and builds the short texts that go with a block. A
 * block tile is painted back to front: shadow, glow, body, shading, rim, lamp and glyph, then the
 * marks for capture, file and file problem, so the later layers stay readable. Sizes are mostly
 * fractions of the tile's side, with pixel minimums for small details. The on state picks the
 * colours, selection lifts and brightens the body, and the opacity scales each layer's alpha.
 * Nothing is kept between calls.
 */
#include "ui/grid/BlockTile.h"

#include "rig/model/BlockType.h"
#include "ui/look/CategoryStyle.h"
#include "ui/look/Colours.h"
#include "ui/look/Glyphs.h"
#include "ui/look/Skin.h"
#include "ui/text/BlockName.h"
#include "ui/text/Translation.h"

namespace ui
{
namespace
{
/** The accent dimmed for a switched-off block: a quarter of the saturation, 60 % of the brightness. */
juce::Colour offColour (juce::Colour c)
{
    // Hue and alpha are kept, so a dimmed block is still recognisable by its category. Saturation
    // 0.8 and brightness 0.9 become 0.2 and 0.54.
    return juce::Colour::fromHSV (c.getHue(), c.getSaturation() * 0.25f, juce::jmin (1.0f, c.getBrightness() * 0.6f),
                                  c.getFloatAlpha());
}
} // namespace

juce::String fileBadge (const juce::String& fileLabel)
{
    // Accented Latin letters count too (the C library's tests would follow the locale and refuse them).
    const auto isLetterOrDigit = [] (juce::juce_wchar c) {
        // The range 0xc0 to 0x24f holds the accented Latin letters; 0xd7 and 0xf7 inside it are
        // the multiplication and division signs, so they are left out.
        return c < 128 ? juce::CharacterFunctions::isLetterOrDigit (c) : (c >= 0xc0 && c <= 0x24f && c != 0xd7 && c != 0xf7);
    };
    juce::String letters;
    // Takes the first three letters or digits and skips everything between them: "a-1 b2" gives
    // "a1b" before the case change. A label with none gives an empty string, and the tile then
    // draws no badge.
    for (auto p = fileLabel.getCharPointer(); ! p.isEmpty() && letters.length() < 3; ++p)
        if (isLetterOrDigit (*p))
            letters << juce::String::charToString (*p);
    return upper (letters);
}

// The loading text returns before the off mark is considered, so a waiting block never carries the
// suffix, even when `markOff` is set and the block is off.
juce::String blockLabel (const rig::Block& block, bool markOff)
{
    // A block waiting for its file says so, rather than passing for a block the player left empty.
    if (block.isFileLoadPending())
        return loadingName();
    auto label = blockName (block);
    if (markOff && ! block.isOn())
        label << " (" << tr ("desl.") << ")";
    return label;
}

void paintBlockTile (juce::Graphics& g, const rig::Block& block, juce::Rectangle<float> area, bool isSelected, float opacity)
{
    const auto a = opacity;
    const auto accentColour = blockAccent (block);
    const bool on = block.isOn();
    const auto c = on ? accentColour : offColour (accentColour);

    // The tile is always square and centred: an area of 80 by 60 gives a side of 60 with 10 pixels
    // free at the left and right.
    const float side = juce::jmin (area.getWidth(), area.getHeight());
    const auto square = juce::Rectangle<float> (side, side).withCentre (area.getCentre());
    const float tx = square.getX(), ty = square.getY();
    const float lift = isSelected ? 0.05f * side : 0.0f;
    // Only the body moves up, by 3 pixels for a side of 60. The shadow is placed from the unlifted
    // `ty`, so the gap between them grows and the tile seems raised. The lift is vertical, so `tx`
    // holds for both.
    const auto body = square.translated (0.0f, -lift);
    const float r = 0.25f * side;

    g.setColour (colours::tileShadow.withAlpha (0.55f * a));
    g.fillRoundedRectangle ({ tx + 0.04f * side, ty + 0.1f * side, side - 0.08f * side, side }, r);

    if (on)
        skin::glow (g, body, r, c.withMultipliedAlpha ((isSelected ? 0.75f : 0.4f) * a), (isSelected ? 0.3f : 0.2f) * side);

    juce::ColourGradient bodyFill (colours::tileTop.withMultipliedAlpha (a), body.getTopLeft(),
                                   colours::tileBottom.withMultipliedAlpha (a), body.getBottomRight(), false);
    bodyFill.addColour (0.48, colours::tileMiddle.withMultipliedAlpha (a));
    g.setGradientFill (bodyFill);
    g.fillRoundedRectangle (body, r);
    if (isSelected)
    {
        g.setColour (c.withMultipliedAlpha (0.14f * a));
        g.fillRoundedRectangle (body, r);
    }

    {
        // The saved state ends the clip with this scope. Without it the file badge, which reaches
        // above the tile, would be cut off.
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (body.reduced (2.0f), r - 2.0f);
        g.reduceClipRegion (clip);
        // A radial light centred above the top edge. Its radius is 0.75 of the side, the distance
        // between the two points, so it has faded out just past the middle of the body.
        g.setGradientFill (juce::ColourGradient (colours::tileLight.withAlpha (0.1f * a), tx + 0.3f * side, body.getY() - 0.2f * side,
                                                 colours::tileLight.withAlpha (0.0f), tx + 0.3f * side, body.getY() + 0.55f * side, true));
        g.fillRect (body);
        g.setGradientFill (juce::ColourGradient (colours::tileShadow.withAlpha (0.0f), tx, body.getBottom() - 0.12f * side,
                                                 colours::tileShadow.withAlpha (0.45f * a), tx, body.getBottom(), false));
        g.fillRect (body);
    }

    // Inset by the corner radius at both ends, so the light line covers only the straight part of
    // the top edge.
    g.setColour (colours::tileLight.withAlpha (0.14f * a));
    g.fillRect (juce::Rectangle<float> (tx + r, body.getY() + 1.0f, side - 2.0f * r, 1.0f));

    g.setColour (c.withMultipliedAlpha ((on ? 1.0f : 0.55f) * a));
    // A stroke is centred on its path, so the 0.75 inset keeps the 1.5 wide rim inside the body;
    // the selected rim of 2.2 reaches 0.35 beyond it.
    g.drawRoundedRectangle (body.reduced (0.75f), r, isSelected ? 2.2f : 1.5f);

    skin::led (g, { tx + 0.85f * side, body.getY() + 0.15f * side }, juce::jmax (0.075f * side, 4.0f), c.withMultipliedAlpha (a), on);

    drawGlyph (g, blockGlyph (block),
               juce::Rectangle<float> (tx + 0.24f * side, body.getY() + 0.24f * side, 0.52f * side, 0.52f * side),
               colours::tileLight.withAlpha ((on ? 0.96f : 0.45f) * a));

    if (block.type().isCapture())
    {
        // The capture emblem is laid out in units of 1/52 of the side, so its parts keep their
        // proportions: a side of 104 makes the unit 2 and the disc 20.8 pixels wide. Only the
        // triangle's line has a minimum, 0.8 pixels.
        const float u = side / 52.0f;
        const juce::Point<float> centre (tx + 11.0f * u, body.getBottom() - 11.0f * u);
        g.setColour (colours::tileInk.withAlpha (a));
        g.fillEllipse (juce::Rectangle<float> (10.4f * u, 10.4f * u).withCentre (centre));
        const juce::Point<float> corners[] = { centre.translated (-2.2f * u, 1.9f * u), centre.translated (0.0f, -2.1f * u),
                                               centre.translated (2.2f * u, 1.9f * u) };
        juce::Path triangle;
        triangle.addTriangle (corners[0], corners[1], corners[2]);
        g.setColour (colours::tileLight.withAlpha (a));
        g.strokePath (triangle, juce::PathStrokeType (juce::jmax (u, 0.8f), juce::PathStrokeType::mitered));
        for (const auto& corner : corners)
            g.fillEllipse (juce::Rectangle<float> (2.2f * u, 2.2f * u).withCentre (corner));
    }

    // Areas 40 pixels wide or less get no badge, as the plate needs at least 34. It is 46 wide for
    // an area of 100 and stays at 34 for one of 60.
    if (const auto badge = fileBadge (block.getFileLabel()); badge.isNotEmpty() && area.getWidth() > 40.0f)
    {
        // Placed from the area and not the body, so it does not move when the tile is lifted. It
        // starts 7 pixels above the area, so the caller's clip has to leave that room.
        const juce::Rectangle<float> plate (area.getCentreX() - juce::jmax (0.46f * area.getWidth(), 34.0f) / 2.0f,
                                            area.getY() - 7.0f, juce::jmax (0.46f * area.getWidth(), 34.0f), 16.0f);
        // Uses the undimmed accent at half alpha for a block that is off, unlike the rim and the
        // lamp, which take the dimmed colour.
        g.setColour (accentColour.withMultipliedAlpha ((on ? 1.0f : 0.5f) * a));
        g.fillRoundedRectangle (plate, 5.0f);
        g.setColour (colours::tileInk.withAlpha (a));
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        g.drawText (badge, plate, juce::Justification::centred);
    }

    // A file the block names but cannot play (a capture that could not be prepared again) is marked where its
    // state shows; the tooltip says why.
    if (! block.fileProblem().isEmpty())
    {
        const float d = juce::jmax (0.3f * side, 12.0f);
        // Sits flush in the body's bottom right corner, opposite the capture emblem, and moves
        // with the lift. The diameter is 18 for a side of 60 and does not go below 12.
        const auto mark = juce::Rectangle<float> (d, d).withCentre ({ tx + side - 0.5f * d, body.getBottom() - 0.5f * d });
        g.setColour (colours::red.withMultipliedAlpha (a));
        g.fillEllipse (mark);
        g.setColour (colours::tileInk.withAlpha (a));
        g.setFont (juce::Font (0.8f * d, juce::Font::bold));
        g.drawText ("!", mark, juce::Justification::centred);
    }
}

void paintEmptyTile (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, float labelWidth)
{
    const float r = 0.22f * area.getWidth();
    g.setColour (colours::background);
    g.fillRoundedRectangle (area, r);

    juce::Path outline, dashed;
    // The one pixel inset keeps most of the stroke within the area, and the lower bound of zero
    // avoids a negative size when the area is under 2 pixels wide or high.
    outline.addRoundedRectangle (area.getX() + 1.0f, area.getY() + 1.0f, juce::jmax (0.0f, area.getWidth() - 2.0f),
                                 juce::jmax (0.0f, area.getHeight() - 2.0f), r);
    const float dashes[] = { 5.0f, 4.0f };
    // The dashes, 5 long with gaps of 4, come back as closed shapes, which is why the result is
    // filled and not stroked.
    juce::PathStrokeType (highlighted ? 2.2f : 1.6f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (highlighted ? colours::accent : colours::faint);
    g.fillPath (dashed);

    const auto centre = area.getCentre();
    const float arm = 0.13f * area.getWidth();
    g.setColour (highlighted ? colours::accent : colours::dim);
    g.drawLine ({ centre.translated (-arm, 0.0f), centre.translated (arm, 0.0f) }, 1.8f);
    g.drawLine ({ centre.translated (0.0f, -arm), centre.translated (0.0f, arm) }, 1.8f);

    // A width of zero or less leaves the label out. Otherwise it is drawn from 5 to 23 pixels
    // below the area, so the caller has to keep that strip free and unclipped.
    if (labelWidth > 0.0f)
    {
        g.setColour (colours::faint);
        g.setFont (juce::Font (12.0f));
        g.drawText (tr ("adicionar"), juce::Rectangle<float> (centre.x - labelWidth / 2.0f, area.getBottom() + 5.0f, labelWidth, 18.0f),
                    juce::Justification::centred);
    }
}
} // namespace ui
