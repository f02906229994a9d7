#pragma once

#include <juce_graphics/juce_graphics.h>

/** The text colours every view shares. */
namespace ui::colours
{
inline const juce::Colour text { 0xfff2f2f5 };  // primary text
inline const juce::Colour dim { 0xff9a9aa3 };   // labels and secondary text
inline const juce::Colour faint { 0xff4d4f58 }; // inactive marks and hints
} // namespace ui::colours
