#pragma once

#include "tests/ui/support/MouseEvents.h"
#include "tests/ui/support/TextPicture.h"
#include "ui/main/HeaderBar.h"

namespace testing_support
{
/** The preset box, after the logo's column: its place in any header wide enough for it. */
inline const juce::Rectangle<int> headerPresetBox { 154, 10, 300, 46 };

/** The header's texts read back from its paint need the program's faces (RigFonts). */
inline Picture pictureOfHeader (ui::HeaderBar& header)
{
    return Picture (header.getWidth(), header.getHeight(), [&] (juce::Graphics& g) { header.paint (g); });
}

/** What the preset box shows, in drawing order and without blanks: the code, the name (or that of the preset
    on its way) and the scene. */
inline juce::String presetBoxText (ui::HeaderBar& header)
{
    return pictureOfHeader (header).textIn (headerPresetBox);
}

/** What the status key shows: its two lines (without blanks) and its light's colour. */
struct StatusShown
{
    juce::String title, detail;
    juce::Colour light;
};

inline StatusShown statusShown (ui::HeaderBar& header)
{
    auto& key = header.key (ui::HeaderBar::Key::status);
    const Picture picture (key.getWidth(), key.getHeight(), [&] (juce::Graphics& g) { key.paintEntireComponent (g, false); });
    StatusShown shown;
    const auto lines = key.getLocalBounds().reduced (12, 6);
    shown.title = picture.textIn (lines.withHeight (lines.getHeight() / 2));
    shown.detail = picture.textIn (lines.withTrimmedTop (lines.getHeight() / 2));
    for (const auto& fill : picture.fills) // the light's core: a disc of 8 pixels
        if (fill.type.isColour() && fill.outline.getBounds().getWidth() == 8.0f && fill.outline.getBounds().getHeight() == 8.0f)
            shown.light = fill.type.colour;
    return shown;
}
/** A click on the middle of the preset box, which opens the preset menu. */
inline void clickPresetBox (ui::HeaderBar& header)
{
    header.mouseUp (mouseEventOn (header, headerPresetBox.getCentre().toFloat(), {}));
}
} // namespace testing_support
