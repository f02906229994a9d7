#include "ui/look/Marks.h"

#include <vector>

namespace ui
{
namespace
{
constexpr juce::juce_wchar cross = 0x2715;
constexpr juce::juce_wchar swapArrows = 0x21c4;

/** Consecutive characters that are either all ordinary text or one mark. */
struct Piece
{
    juce::String text;
    juce::juce_wchar mark = 0;
};

std::vector<Piece> piecesOf (const juce::String& text)
{
    std::vector<Piece> pieces;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (isDrawnMark (c))
            pieces.push_back ({ {}, c });
        else if (pieces.empty() || pieces.back().mark != 0)
            pieces.push_back ({ juce::String::charToString (c), 0 });
        else
            pieces.back().text += juce::String::charToString (c);
    }
    return pieces;
}

juce::Path markPath (juce::juce_wchar mark, juce::Rectangle<float> box)
{
    juce::Path path;
    if (mark == cross)
    {
        const auto x = juce::Rectangle<float> (juce::jmin (box.getWidth(), box.getHeight()) * 0.62f,
                                               juce::jmin (box.getWidth(), box.getHeight()) * 0.62f).withCentre (box.getCentre());
        path.addLineSegment ({ x.getTopLeft(), x.getBottomRight() }, 0.0f);
        path.addLineSegment ({ x.getTopRight(), x.getBottomLeft() }, 0.0f);
    }
    else if (mark == swapArrows)
    {
        // An arrow to the right above an arrow to the left.
        const auto r = box.reduced (box.getWidth() * 0.1f, box.getHeight() * 0.18f);
        const float head = 0.3f * r.getHeight();
        const float upper = r.getY() + 0.25f * r.getHeight(), lower = r.getY() + 0.75f * r.getHeight();
        path.startNewSubPath (r.getX(), upper);
        path.lineTo (r.getRight(), upper);
        path.lineTo (r.getRight() - head, upper - head);
        path.startNewSubPath (r.getRight(), lower);
        path.lineTo (r.getX(), lower);
        path.lineTo (r.getX() + head, lower + head);
    }
    return path;
}

juce::PathStrokeType markStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

/** The cell a mark takes on a line whose baseline is at `baseline`: as tall as the capitals and a little more. */
juce::Rectangle<float> markCell (float x, float baseline, float width, float ascent)
{
    return { x, baseline - 0.72f * ascent, width, 0.72f * ascent };
}

/** A mark's width as a share of the font height. */
float markWidthFactor (juce::juce_wchar mark)
{
    return mark == swapArrows ? 0.95f : 0.7f;
}
} // namespace

bool isDrawnMark (juce::juce_wchar c)
{
    return c == cross || c == swapArrows;
}

bool containsDrawnMark (const juce::String& text)
{
    return text.containsChar (cross) || text.containsChar (swapArrows);
}

float markWidth (juce::juce_wchar mark, const juce::Font& font)
{
    return markWidthFactor (mark) * font.getHeight();
}

void drawMark (juce::Graphics& g, juce::juce_wchar mark, juce::Rectangle<float> box, juce::Colour colour, float thickness)
{
    g.setColour (colour);
    g.strokePath (markPath (mark, box), markStroke (thickness));
}

void addDrawnMarks (juce::Typeface& face)
{
    // Faces read from memory are custom typefaces that load their glyphs on demand; one that is not cannot
    // take glyphs of its own.
    auto* custom = dynamic_cast<juce::CustomTypeface*> (&face);
    if (custom == nullptr)
        return;
    // Glyph outlines are measured in font heights, with the baseline at 0 and y growing downwards.
    for (const auto mark : { cross, swapArrows })
    {
        const float width = markWidthFactor (mark);
        juce::Path outline;
        markStroke (0.1f).createStrokedPath (outline, markPath (mark, markCell (0.0f, 0.0f, width, face.getAscent())));
        custom->addGlyph (mark, outline, width);
    }
}

void drawTextWithMarks (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                        juce::Rectangle<float> area, juce::Justification justification, juce::Colour colour)
{
    const auto pieces = piecesOf (text);
    float width = 0.0f;
    for (const auto& piece : pieces)
        width += piece.mark != 0 ? markWidth (piece.mark, font) : font.getStringWidthFloat (piece.text);

    const auto line = justification.appliedToRectangle (juce::Rectangle<float> (width, font.getHeight()), area);
    const float baseline = line.getY() + font.getAscent();
    const float thickness = juce::jmax (1.0f, 0.1f * font.getHeight());

    float x = line.getX();
    for (const auto& piece : pieces)
    {
        if (piece.mark != 0)
        {
            const float w = markWidth (piece.mark, font);
            drawMark (g, piece.mark, markCell (x, baseline, w, font.getAscent()), colour, thickness);
            x += w;
            continue;
        }
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, piece.text, x, baseline);
        g.setColour (colour);
        glyphs.draw (g);
        x += font.getStringWidthFloat (piece.text);
    }
}
} // namespace ui
