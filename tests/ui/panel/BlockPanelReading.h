#pragma once

#include "tests/ui/support/ChildById.h"
#include "tests/ui/support/TextPicture.h"
#include "ui/look/Colours.h"
#include "ui/panel/BlockPanel.h"
#include "ui/text/BlockName.h"

namespace testing_support
{
inline juce::Button& onKeyOf (const ui::BlockPanel& panel) { return childById<juce::Button> (panel, "key.on", "the block panel"); }
inline juce::Button& fileKeyOf (const ui::BlockPanel& panel) { return childById<juce::Button> (panel, "key.file", "the block panel"); }
inline juce::Button& menuKeyOf (const ui::BlockPanel& panel) { return childById<juce::Button> (panel, "key.menu", "the block panel"); }

/** What the panel paints itself (its children aside), read back without blanks; needs the program's faces. */
struct PanelShown
{
    /** The header: the small heading over the page's name, the description beside it and the chips after it. */
    juce::String heading, subheading, description, chips;
    /** The colour of the bar at the header's left. */
    juce::Colour accent;
    /** The line at the bottom, and what is painted between it and the header: an empty page's hint, the cards'
        titles. */
    juce::String footer, body;
};

inline PanelShown panelShown (ui::BlockPanel& panel)
{
    const Picture picture (panel.getWidth(), panel.getHeight(), [&] (juce::Graphics& g) { panel.paint (g); });
    const float headerBottom = (float) ui::BlockPanel::headerHeightMax;
    const float footerTop = (float) panel.getHeight() - 26.0f;
    PanelShown shown;
    for (const auto& glyph : picture.glyphs)
    {
        const auto c = juce::String::charToString (glyph.character);
        const auto y = glyph.origin.y;
        if (y >= footerTop)
            shown.footer += c;
        else if (y >= headerBottom)
            shown.body += c;
        else if (glyph.colour == ui::colours::dim)
            shown.heading += c;
        else if (glyph.colour == ui::colours::faint)
            shown.description += c;
        else if (glyph.font.getHeight() >= 15.0f)
            shown.subheading += c;
        else
            shown.chips += c;
    }
    for (const auto& fill : picture.fills)
        if (const auto b = fill.outline.getBounds();
            fill.type.isColour() && b.getX() == 16.0f && b.getWidth() == 4.0f && b.getBottom() <= headerBottom)
            shown.accent = fill.type.colour;
    return shown;
}

/** Whether the panel shows the block's page: the block's keys, and its name in the header. */
inline bool showsBlockPage (ui::BlockPanel& panel, const rig::Block& block)
{
    return menuKeyOf (panel).isVisible() && panelShown (panel).subheading == drawn (ui::blockName (block));
}
} // namespace testing_support
