#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours every view shares. */
namespace ui::colours
{
inline const juce::Colour text { 0xfff2f2f5 };      // primary text
inline const juce::Colour dim { 0xff9a9aa3 };       // labels and secondary text
inline const juce::Colour faint { 0xff4d4f58 };     // inactive marks and hints
inline const juce::Colour amberText { 0xffffb04a }; // values, readings and the chosen item
inline const juce::Colour red { 0xffff453a };       // clips, failures and lit warning lamps
inline const juce::Colour green { 0xff34c759 };     // in tune, confirmed, running
inline const juce::Colour yellow { 0xffffd60a };    // cut, muted, needs attention

inline const juce::Colour background { 0xff0b0c0f }; // the window behind every view
inline const juce::Colour backdrop { 0xe0000000 };   // dims the window under an overlay
inline const juce::Colour panel { 0xff121317 };      // an overlay's, card's or list's own face
inline const juce::Colour well { 0xff17181d };       // rows and wells sunk into a panel
inline const juce::Colour line { 0xff26272e };       // outlines and dividers

/** Each colour channel moved part of the way to full: 255 - (keep / of) (255 - c), truncated; alpha kept.
    Whole numbers, because a floating 0.8 is a hair more than 0.8 and 0 would lift to 50 instead of 51. */
inline juce::Colour towardsWhite (juce::Colour c, int keep, int of)
{
    const auto lift = [keep, of] (juce::uint8 channel) { return (juce::uint8) ((255 * of - keep * (255 - channel)) / of); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}
} // namespace ui::colours
