#pragma once

#include "tests/ui/support/PaintProbe.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <vector>

namespace testing_support
{
/** Paints like PaintRecorder and also keeps every glyph drawn, with where its line starts, its colour and font.
    The program's faces are custom typefaces on Linux, whose glyph numbers are the characters themselves, so
    the glyphs read back as the texts drawn (without their blanks, which draw nothing). */
class TextRecorder : public PaintRecorder
{
public:
    struct Glyph
    {
        juce::juce_wchar character;
        juce::Point<float> origin; // on the baseline
        juce::Colour colour;
        juce::Font font;
    };

    using PaintRecorder::PaintRecorder;

    void setFill (const juce::FillType& fill) override
    {
        colour = fill.isColour() ? fill.colour : juce::Colour();
        PaintRecorder::setFill (fill);
    }

    void drawGlyph (int glyph, const juce::AffineTransform& transform) override
    {
        glyphs.push_back ({ (juce::juce_wchar) glyph, juce::Point<float>().transformedBy (transform), colour, getFont() });
        PaintRecorder::drawGlyph (glyph, transform);
    }

    std::vector<Glyph> glyphs;

private:
    juce::Colour colour;
};

/** One paint into an image, with its fills and glyphs. */
struct Picture
{
    Picture (int width, int height, const std::function<void (juce::Graphics&)>& paint)
        : image (juce::Image::ARGB, width, height, true)
    {
        TextRecorder recorder (image);
        {
            juce::Graphics g (recorder);
            paint (g);
        }
        fills = recorder.fills;
        glyphs = recorder.glyphs;
    }

    std::vector<TextRecorder::Glyph> glyphsIn (juce::Rectangle<int> area) const
    {
        std::vector<TextRecorder::Glyph> found;
        for (const auto& glyph : glyphs)
            if (area.toFloat().contains (glyph.origin))
                found.push_back (glyph);
        return found;
    }

    /** The characters drawn in `area`, in drawing order. */
    juce::String textIn (juce::Rectangle<int> area) const
    {
        juce::String text;
        for (const auto& glyph : glyphsIn (area))
            text += juce::String::charToString (glyph.character);
        return text;
    }

    /** Whether a fill's outline has exactly the box `box`: a panel, a well or a row painted there. */
    bool filledBox (juce::Rectangle<float> box) const
    {
        for (const auto& fill : fills)
            if (fill.outline.getBounds() == box)
                return true;
        return false;
    }

    /** The box of the first fill of exactly this colour; empty when there is none. */
    juce::Rectangle<float> boxFilledWith (juce::Colour colour) const
    {
        for (const auto& fill : fills)
            if (fill.type.isColour() && fill.type.colour == colour)
                return fill.outline.getBounds();
        return {};
    }

    /** Whether a fill of exactly this colour was made. */
    bool filledWith (juce::Colour colour) const
    {
        for (const auto& fill : fills)
            if (fill.type.isColour() && fill.type.colour == colour)
                return true;
        return false;
    }

    /** How many pixels of `area` are within `tolerance` of `colour` in every channel. */
    int pixelsNear (juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24) const
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                if (std::abs (p.getRed() - colour.getRed()) <= tolerance && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                    && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                    ++count;
            }
        return count;
    }

    juce::Image image;
    std::vector<PaintRecorder::Fill> fills;
    std::vector<TextRecorder::Glyph> glyphs;
};

/** The characters of `glyphs`, in drawing order. */
inline juce::String textOf (const std::vector<TextRecorder::Glyph>& glyphs)
{
    juce::String text;
    for (const auto& glyph : glyphs)
        text += juce::String::charToString (glyph.character);
    return text;
}

/** The characters of `glyphs` with the blanks between them: as many as fill the gap a glyph leaves after its
    own width on its line, and one where the next glyph starts another line. */
inline juce::String textWithBlanksOf (const std::vector<TextRecorder::Glyph>& glyphs)
{
    juce::String text;
    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        if (i > 0)
        {
            const auto& before = glyphs[i - 1];
            const auto end = before.origin.x + before.font.getStringWidthFloat (juce::String::charToString (before.character));
            const auto gap = (glyphs[i].origin.x - end) / before.font.getStringWidthFloat (" ");
            text += glyphs[i].origin.y != before.origin.y ? juce::String (" ")
                                                          : juce::String::repeatedString (" ", juce::jmax (0, juce::roundToInt (gap)));
        }
        text += juce::String::charToString (glyphs[i].character);
    }
    return text;
}

/** A text as it reads back from its glyphs: without blanks. */
inline juce::String drawn (const juce::String& text)
{
    return text.removeCharacters (" ");
}

/** Whether `shown` is `text` (both without blanks), or its start cut short with an ellipsis where the line is
    too narrow for it. */
inline bool showsText (const juce::String& shown, const juce::String& text)
{
    if (shown == text)
        return true;
    const auto start = shown.upToLastOccurrenceOf ("...", false, false);
    return shown.endsWith ("...") && start.length() >= 4 && text.startsWith (start);
}

} // namespace testing_support
