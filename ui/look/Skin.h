#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The surfaces every view shares, drawn straight into the caller's Graphics in its coordinates. Each leaves
    the context's colour or gradient set to the last one it used; only `inset` saves and restores the context.
    Message thread.
*/
namespace ui::skin
{
/** A sunken well for fields and lists: dark body, inner shadow under the top edge, a faint lip below. */
void inset (juce::Graphics& g, juce::Rectangle<float> r, float radius);

/** A raised control; a transparent accent means none, otherwise a tinted fill and an outline in it. */
void raised (juce::Graphics& g, juce::Rectangle<float> r, float radius, bool hover, bool pressed, juce::Colour accent);

/** A panel background; radius 0 or less fills a plain rectangle. */
void panel (juce::Graphics& g, juce::Rectangle<float> r, float radius);

/** A soft glow spreading `spread` pixels round `r`; draw it before the body it surrounds. */
void glow (juce::Graphics& g, juce::Rectangle<float> r, float radius, juce::Colour colour, float spread);

/** A round status light of diameter `size`; off it ignores the colour. */
void led (juce::Graphics& g, juce::Point<float> centre, float size, juce::Colour colour, bool on);

/** A dialog's panel floating over a view: its shadow, its face and a faint rim, radius 20. */
void dialogPanel (juce::Graphics& g, juce::Rectangle<float> r);

/** A card; the views always use radius 16. */
void card (juce::Graphics& g, juce::Rectangle<float> r, float radius = 16.0f);

/** The stroke of the drawn marks and icons: curved joints, round ends. */
juce::PathStrokeType roundStroke (float width);
} // namespace ui::skin
