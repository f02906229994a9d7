/*
 * Draws the setup screen's shared shapes and texts straight into the given graphics context. The
 * larger shapes are built from the smaller: cardWithHeader uses fillCard, numberCircle and
 * drawLine, and most text goes through drawLine. Each function sets the colour and font it needs
 * and does not restore them, so a caller must set its own before drawing further.
 */
#include "ui/setup/AudioSetupDrawing.h"

#include <cmath>

namespace ui::audioSetup::drawing
{
void drawLine (juce::Graphics& g, const juce::String& s, juce::Rectangle<int> area, float height, bool bold,
               juce::Colour colour, juce::Justification justification)
{
    g.setFont (font (height, bold));
    g.setColour (colour);
    g.drawText (s, area.toFloat(), justification, true);
}

void drawTwoLines (juce::Graphics& g, const juce::String& s, juce::Rectangle<int> area, juce::Justification justification)
{
    g.setFont (font (12.0f, false));
    g.setColour (dim);
    // The minimum horizontal scale of 1.0 forbids squeezing the letters; text too long for two
    // lines is cut instead.
    g.drawFittedText (s, area, justification, 2, 1.0f);
}

void fillCard (juce::Graphics& g, juce::Rectangle<int> card)
{
    g.setColour (panel);
    g.fillRoundedRectangle (card.toFloat(), 14.0f);
    g.setColour (line);
    const auto edge = card.toFloat();
    // The 1 px stroke is centred on its path, so insetting the path by half a pixel keeps the
    // whole outline inside the card.
    g.drawRoundedRectangle (edge.getX() + 0.5f, edge.getY() + 0.5f, juce::jmax (0.0f, edge.getWidth() - 1.0f),
                            juce::jmax (0.0f, edge.getHeight() - 1.0f), 14.0f, 1.0f);
}

void numberCircle (juce::Graphics& g, juce::Rectangle<int> circle, int number)
{
    g.setColour (line);
    g.fillEllipse (circle.toFloat());
    drawLine (g, juce::String (number), circle, 12.0f, true, text, juce::Justification::centred);
}

void valueAndHint (juce::Graphics& g, juce::Rectangle<int> area, int valueWidth, const juce::String& value,
                   juce::Colour colour, const juce::String& hint)
{
    // removeFromRight also shrinks the area, so the hint gets only what the value leaves and
    // cannot run under it.
    const auto valueArea = area.removeFromRight (valueWidth);
    drawLine (g, value, valueArea, 12.0f, true, colour, juce::Justification::centredRight);
    drawLine (g, hint, area, 12.0f, false, dim, juce::Justification::centredLeft);
}

void cardWithHeader (juce::Graphics& g, juce::Rectangle<int> card, int number, const juce::String& title,
                     const juce::String& subtitle)
{
    fillCard (g, card);
    auto row = card.reduced (16, 14);
    const auto circle = row.removeFromLeft (26).withHeight (juce::jmin (26, row.getHeight()));
    numberCircle (g, circle, number);
    row.removeFromLeft (10);
    row.setHeight (circle.getHeight());

    // The title takes its measured width plus 12 px of air, at most the whole row; the subtitle
    // gets the rest, which may be nothing.
    const int titleWidth = juce::jmin (row.getWidth(), (int) std::ceil (font (15.0f, true).getStringWidthFloat (title)) + 12);
    drawLine (g, title, row.removeFromLeft (titleWidth), 15.0f, true, text, juce::Justification::centredLeft);
    if (subtitle.isNotEmpty())
        drawLine (g, subtitle, row, 12.0f, false, dim, juce::Justification::centredRight);
}

void label (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& s)
{
    drawLine (g, s, area, 11.0f, true, dim, juce::Justification::centredLeft);
}
} // namespace ui::audioSetup::drawing
