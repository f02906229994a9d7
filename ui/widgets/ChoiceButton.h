#pragma once

#include "ui/look/Colours.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** Colours a button of a set of choices as the chosen one (amber on brown) or a plain one (grey on black). */
inline void colourChoice (juce::TextButton& button, bool chosen)
{
    button.setColour (juce::TextButton::buttonColourId, chosen ? colours::choiceOnFace : colours::choiceOffFace);
    button.setColour (juce::TextButton::textColourOffId, chosen ? colours::choiceOnText : colours::dim);
}
} // namespace ui
