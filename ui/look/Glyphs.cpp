/*
 * Keeps the glyphs as SVG path text, parses them once into a shared map and paints them into a box
 * of any size. Drawing looks the key up in that map, works out one scale and offset for the whole
 * glyph, then paints its elements in table order, each in the manner its kind asks for. Later
 * elements cover earlier ones, so the order within a glyph is part of its picture.
 */
#include "ui/look/Glyphs.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// The map is built by a lambda that initialises a function-local static, so parsing happens on the
// first call and later calls return the same object. The reference stays valid until the program's
// static objects are destroyed.
const GlyphMap& glyphs()
{
    static const GlyphMap table = [] {
        using enum GlyphKind;
        // Coordinates are in the 40-unit box. A circle is written as two half arcs, because an SVG
        // arc that ends where it starts draws nothing: "M9.7 24.0a1.3 1.3 0 1 0 2.6 0a1.3 1.3 0 1
        // 0 -2.6 0z" starts at the left edge, goes 2.6 across and comes back, which gives radius
        // 1.3 around (11, 24).
        const struct
        {
            const char* key;
            // In painting order. The knobs of "eq" come after its curve so that their black discs
            // hide the curve beneath them.
            std::vector<std::pair<GlyphKind, const char*>> elements;
        } sources[] = {
            { "amp",
              {
                  { line, "M14.5 12.5v-3h11v3" },
                  { line, "M8.5 12.5h23.0a2.5 2.5 0 0 1 2.5 2.5v11.0a2.5 2.5 0 0 1 -2.5 2.5h-23.0a2.5 2.5 0 0 1 -2.5 -2.5v-11.0a2.5 2.5 0 0 1 2.5 -2.5z" },
                  { line, "M6 19.5h28" },
                  { fill, "M9.7 24.0a1.3 1.3 0 1 0 2.6 0a1.3 1.3 0 1 0 -2.6 0z" },
                  { fill, "M14.2 24.0a1.3 1.3 0 1 0 2.6 0a1.3 1.3 0 1 0 -2.6 0z" },
                  { fill, "M18.7 24.0a1.3 1.3 0 1 0 2.6 0a1.3 1.3 0 1 0 -2.6 0z" },
              } },
            { "cab",
              {
                  { line, "M11.0 7.5h18.0a3.0 3.0 0 0 1 3.0 3.0v19.0a3.0 3.0 0 0 1 -3.0 3.0h-18.0a3.0 3.0 0 0 1 -3.0 -3.0v-19.0a3.0 3.0 0 0 1 3.0 -3.0z" },
                  { line, "M12.5 21.0a7.5 7.5 0 1 0 15.0 0a7.5 7.5 0 1 0 -15.0 0z" },
                  { fill, "M17.8 21.0a2.2 2.2 0 1 0 4.4 0a2.2 2.2 0 1 0 -4.4 0z" },
                  { line, "M12 11.5h3" },
              } },
            { "drive",
              {
                  { line, "M4 20c3 0 4-9 7-9h6c3 0 3 18 6 18h6c3 0 4-9 7-9" },
              } },
            { "delay",
              {
                  { line, "M7 30V10" },
                  { line, "M14 30V15" },
                  { line, "M21 30V19" },
                  { line, "M28 30V23" },
                  { line, "M33.5 30v-3.5" },
              } },
            { "reverb",
              {
                  { line, "M7 7v26h26" },
                  { line, "M7 25a8 8 0 0 1 8 8" },
                  { line, "M7 18a15 15 0 0 1 15 15" },
                  { line, "M7 11a22 22 0 0 1 22 22" },
              } },
            { "dyn",
              {
                  { dashedLine, "M5 12h20" },
                  { line, "M5 25c3 0 3-8 6-8s3 14 6 14 3-14 6-14 3 8 6 8 3-3 6-3" },
                  { line, "M31 6v6m-2.5-2.5L31 12l2.5-2.5" },
              } },
            { "pitch",
              {
                  { line, "M17 27V9l9 3" },
                  { line, "M9.5 27.5a4.0 3.2 0 1 0 8.0 0a4.0 3.2 0 1 0 -8.0 0z" },
                  { line, "M30 14v-7m-3 3 3-3 3 3" },
                  { line, "M30 26v7m-3-3 3 3 3-3" },
              } },
            { "mod",
              {
                  { line, "M4 20c4-9 8-9 12 0s8 9 12 0 6-6 8-4" },
                  { dimLine, "M4 25c4-9 8-9 12 0s8 9 12 0 6-6 8-4" },
              } },
            { "eq",
              {
                  { line, "M4 24c5 0 6-10 11-10s6 13 11 13 6-7 10-7" },
                  { knob, "M12.0 14.0a3.0 3.0 0 1 0 6.0 0a3.0 3.0 0 1 0 -6.0 0z" },
                  { knob, "M23.0 27.0a3.0 3.0 0 1 0 6.0 0a3.0 3.0 0 1 0 -6.0 0z" },
                  { knob, "M31.4 20.5a2.6 2.6 0 1 0 5.2 0a2.6 2.6 0 1 0 -5.2 0z" },
              } },
            { "util",
              {
                  { line, "M11.0 22.0a9.0 9.0 0 1 0 18.0 0a9.0 9.0 0 1 0 -18.0 0z" },
                  { line, "M20 22l4.5-5" },
                  { line, "M8.5 31.5l1.8-1.8M6.5 22H9M8.5 12.5l1.8 1.8M20 7.5v2.5M31.5 12.5l-1.8 1.8M33.5 22H31" },
              } },
            { "cap_amp",
              {
                  { line, "M8.5 11.0h23.0a2.5 2.5 0 0 1 2.5 2.5v13.0a2.5 2.5 0 0 1 -2.5 2.5h-23.0a2.5 2.5 0 0 1 -2.5 -2.5v-13.0a2.5 2.5 0 0 1 2.5 -2.5z" },
                  { line, "M6 16.5h28" },
                  { fill, "M9.7 22.5a1.3 1.3 0 1 0 2.6 0a1.3 1.3 0 1 0 -2.6 0z" },
                  { fill, "M14.2 22.5a1.3 1.3 0 1 0 2.6 0a1.3 1.3 0 1 0 -2.6 0z" },
                  { fill, "M18.7 22.5a1.3 1.3 0 1 0 2.6 0a1.3 1.3 0 1 0 -2.6 0z" },
                  { fill, "M27.2 22.5a1.8 1.8 0 1 0 3.6 0a1.8 1.8 0 1 0 -3.6 0z" },
              } },
            { "cap_combo",
              {
                  { line, "M10.0 7.0h20.0a3.0 3.0 0 0 1 3.0 3.0v20.0a3.0 3.0 0 0 1 -3.0 3.0h-20.0a3.0 3.0 0 0 1 -3.0 -3.0v-20.0a3.0 3.0 0 0 1 3.0 -3.0z" },
                  { line, "M7 13.5h26" },
                  { line, "M14.0 23.5a6.0 6.0 0 1 0 12.0 0a6.0 6.0 0 1 0 -12.0 0z" },
                  { fill, "M18.2 23.5a1.8 1.8 0 1 0 3.6 0a1.8 1.8 0 1 0 -3.6 0z" },
                  { fill, "M10.4 10.3a1.1 1.1 0 1 0 2.2 0a1.1 1.1 0 1 0 -2.2 0z" },
                  { fill, "M13.9 10.3a1.1 1.1 0 1 0 2.2 0a1.1 1.1 0 1 0 -2.2 0z" },
              } },
            { "cap_pedal",
              {
                  { line, "M14.5 6.0h11.0a3.5 3.5 0 0 1 3.5 3.5v21.0a3.5 3.5 0 0 1 -3.5 3.5h-11.0a3.5 3.5 0 0 1 -3.5 -3.5v-21.0a3.5 3.5 0 0 1 3.5 -3.5z" },
                  { line, "M16.8 25.0a3.2 3.2 0 1 0 6.4 0a3.2 3.2 0 1 0 -6.4 0z" },
                  { fill, "M14.1 11.0a1.4 1.4 0 1 0 2.8 0a1.4 1.4 0 1 0 -2.8 0z" },
                  { fill, "M18.6 11.0a1.4 1.4 0 1 0 2.8 0a1.4 1.4 0 1 0 -2.8 0z" },
                  { fill, "M23.1 11.0a1.4 1.4 0 1 0 2.8 0a1.4 1.4 0 1 0 -2.8 0z" },
                  { line, "M15 17h10" },
              } },
            { "cap_default",
              {
                  { line, "M6 20h4l3-8 4 16 4-12 3 6 3-2h7" },
              } },
            { "ir",
              {
                  { dimLine, "M5 22h30" },
                  { line, "M9 22V6" },
                  { line, "M13 22v10" },
                  { line, "M17 22v-9" },
                  { line, "M21 22v6" },
                  { line, "M25 22v-4" },
                  { line, "M29 22v3" },
              } },
        };

        GlyphMap map;
        for (const auto& source : sources)
        {
            // Creates the key's empty list on first use. A key listed twice would have its second
            // set of elements appended to the first, not replace it.
            auto& elements = map[source.key];
            for (const auto& [kind, pathData] : source.elements)
                elements.push_back ({ kind, juce::Drawable::parseSVGPath (pathData) });
        }
        return map;
    }();
    return table;
}

// Line widths and dash lengths are multiplied by the same factor as the shape, so a glyph keeps
// its proportions at every size.
void drawGlyph (juce::Graphics& g, const juce::String& key, juce::Rectangle<float> box, juce::Colour colour)
{
    const auto found = glyphs().find (key);
    if (found == glyphs().end())
        return;

    // The shorter side decides, so the glyph keeps its aspect and fits a box that is not square:
    // 60 x 40 gives k = 1, 60 x 60 gives 1.5.
    const float k = juce::jmin (box.getWidth(), box.getHeight()) / 40.0f;
    // Scaling comes first, which puts the glyph's centre at 20k; the translation then carries it
    // to the box's centre. With k = 1.5 and a box centred on x = 50 the shift is 20, and 20 * 1.5
    // + 20 = 50.
    const auto toBox = juce::AffineTransform::scale (k).translated (box.getCentreX() - 20.0f * k, box.getCentreY() - 20.0f * k);
    const juce::PathStrokeType roundLine (2.4f * k, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // Takes its strength from the colour's alpha but not its hue: a full alpha of 255 becomes 115.
    // The cast selects the 8-bit overload of withAlpha; the other one takes a float from 0 to 1.
    const auto dim = juce::Colours::white.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (0.45f * colour.getAlpha())));

    for (const auto& element : found->second)
    {
        if (element.path.isEmpty())
            continue;
        // Works on a copy, because the map is shared by all calls and must keep its paths in
        // 40-unit coordinates.
        auto path = element.path;
        path.applyTransform (toBox);
        switch (element.kind)
        {
            case GlyphKind::fill:
                g.setColour (colour);
                g.fillPath (path);
                break;
            case GlyphKind::dimLine:
                g.setColour (dim);
                g.strokePath (path, { 2.2f * k, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
                break;
            case GlyphKind::dashedLine:
            {
                // Dash and gap, 3 units each before scaling. The 2 passed below is the length of
                // this array.
                const float dashes[] = { 3.0f * k, 3.0f * k };
                juce::Path dashed;
                // This yields the outline of the dashes as a closed shape, which is why it is
                // filled below and not stroked again.
                roundLine.createDashedStroke (dashed, path, dashes, 2);
                g.setColour (colour);
                g.fillPath (dashed);
                break;
            }
            case GlyphKind::knob:
                // Opaque black whatever the alpha of the colour, so the line under the knob stays
                // hidden even when the glyph is drawn faintly. The outline has to follow the fill,
                // which would otherwise cover its inner half.
                g.setColour (juce::Colours::black);
                g.fillPath (path);
                g.setColour (colour);
                g.strokePath (path, { 2.2f * k, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });
                break;
            case GlyphKind::line:
            // A kind without a case of its own is stroked as a plain line.
            default:
                g.setColour (colour);
                g.strokePath (path, roundLine);
                break;
        }
    }
}
} // namespace ui
