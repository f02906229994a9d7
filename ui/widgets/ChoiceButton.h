#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** Colours a button of a set of choices as the chosen one (amber on brown) or a plain one (grey on black). */
inline void colourChoice (juce::TextButton& button, bool chosen)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (chosen ? 0xff3a2a12 : 0xff0d0e11));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (chosen ? 0xffffbe5c : 0xff9a9aa3));
}
} // namespace ui
