#pragma once

#include "tests/ui/support/MouseEvents.h"
#include "tests/ui/support/TextPicture.h"
#include "ui/look/Colours.h"
#include "ui/main/HeaderBar.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace testing_support
{
/** The preset box, after the logo's column: its place in any header wide enough for it. */
inline const juce::Rectangle<int> headerPresetBox { 154, 10, 300, 46 };

/** The header's texts read back from its paint need the program's faces (RigFonts). */
inline Picture pictureOfHeader (ui::HeaderBar& header)
{
    return Picture (header.getWidth(), header.getHeight(), [&] (juce::Graphics& g) { header.paint (g); });
}

/** Where the header's painted parts stand, as its paint shows them. */
struct HeaderPainted
{
    /** The wells (the preset and tempo boxes, the usage bars' tracks), in the order painted. */
    std::vector<juce::Rectangle<float>> wells;
    /** The dividers' places, left to right. */
    std::vector<int> dividers;
    /** The middles of the preset box's two step marks. */
    std::vector<juce::Point<float>> stepMarks;

    bool hasWell (juce::Rectangle<float> area) const { return std::find (wells.begin(), wells.end(), area) != wells.end(); }

    /** The usage box, from its CPU bar's track: the track starts 32 in and 8 down, and the box is 150 x 40. */
    juce::Rectangle<int> usageBox() const
    {
        for (const auto& well : wells)
            if (well.getHeight() == 8.0f && well.getWidth() == 82.0f)
                return juce::Rectangle<float> (well.getX() - 32.0f, well.getY() - 8.0f, 150.0f, 40.0f).toNearestInt();
        return {};
    }
};

inline HeaderPainted headerPainted (ui::HeaderBar& header)
{
    const Painting painting (header.getWidth(), header.getHeight(), [&] (juce::Graphics& g) { header.paint (g); });
    HeaderPainted painted;
    for (const auto& fill : painting.fills)
    {
        const auto b = fill.outline.getBounds();
        if (fill.type.isGradient() && fill.type.gradient->getColour (0) == ui::colours::insetShadow)
            painted.wells.push_back (b);
        else if (fill.type.isGradient() && b.getWidth() == 1.0f && b.getHeight() == 30.0f)
            painted.dividers.push_back ((int) b.getX());
        else if (fill.type.isColour() && fill.type.colour == ui::colours::dim && std::abs (b.getHeight() - 14.2f) < 0.5f)
            painted.stepMarks.push_back (b.getCentre());
    }
    std::sort (painted.dividers.begin(), painted.dividers.end());
    return painted;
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
