#pragma once

#include "ui/look/Colours.h"

#include <juce_graphics/juce_graphics.h>

/** The colours and fonts the setup screen and its widgets draw with: plain shapes, no skin. */
namespace ui::audioSetup::drawing
{
using colours::background;
using colours::dim;
using colours::line;  // card outlines and number circles
using colours::panel; // cards
using colours::text;
using colours::well;  // verdict and checklist rows
inline const juce::Colour& attention = colours::yellow; // also the cut and the checklist's ticks

/** The look and feel's own sans-serif face at that height. */
inline juce::Font font (float height, bool bold)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}
} // namespace ui::audioSetup::drawing
