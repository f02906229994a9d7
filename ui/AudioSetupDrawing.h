#pragma once

#include "ui/Colours.h"

#include <juce_graphics/juce_graphics.h>

/** The colours and fonts the setup screen and its widgets draw with: plain shapes, no skin. */
namespace ui::audioSetup::drawing
{
inline const juce::Colour background { 0xff0b0c0f };
inline const juce::Colour cardFill { 0xff121317 };
inline const juce::Colour line { 0xff26272e };         // card outlines and number circles
inline const juce::Colour rowFill { 0xff17181d };      // verdict and checklist rows
using colours::dim;
using colours::text;
inline const juce::Colour attention { 0xffffd60a };    // also the cut and the checklist's ticks

/** The look and feel's own sans-serif face at that height. */
inline juce::Font font (float height, bool bold)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}
} // namespace ui::audioSetup::drawing
