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

/** The glyphs the panel paints itself (its children aside), each in the part of `PanelShown` it belongs to. */
struct PanelGlyphs
{
    std::vector<TextRecorder::Glyph> heading, subheading, description, chips, footer, body;
};

inline PanelGlyphs panelGlyphs (const Picture& picture, float footerTop)
{
    const float headerBottom = (float) ui::BlockPanel::headerHeightMax;
    PanelGlyphs parts;
    for (const auto& glyph : picture.glyphs)
    {
        const auto y = glyph.origin.y;
        auto& part = y >= footerTop                          ? parts.footer
                     : y >= headerBottom                     ? parts.body
                     : glyph.colour == ui::colours::dim      ? parts.heading
                     : glyph.colour == ui::colours::faint    ? parts.description
                     : glyph.font.getHeight() >= 15.0f       ? parts.subheading
                                                             : parts.chips;
        part.push_back (glyph);
    }
    return parts;
}

inline Picture panelPicture (ui::BlockPanel& panel)
{
    return Picture (panel.getWidth(), panel.getHeight(), [&] (juce::Graphics& g) { panel.paint (g); });
}

inline PanelShown panelShown (ui::BlockPanel& panel)
{
    const auto picture = panelPicture (panel);
    const auto parts = panelGlyphs (picture, (float) panel.getHeight() - 26.0f);
    PanelShown shown;
    shown.heading = textOf (parts.heading);
    shown.subheading = textOf (parts.subheading);
    shown.description = textOf (parts.description);
    shown.chips = textOf (parts.chips);
    shown.footer = textOf (parts.footer);
    shown.body = textOf (parts.body);
    const float headerBottom = (float) ui::BlockPanel::headerHeightMax;
    for (const auto& fill : picture.fills)
        if (const auto b = fill.outline.getBounds();
            fill.type.isColour() && b.getX() == 16.0f && b.getWidth() == 4.0f && b.getBottom() <= headerBottom)
            shown.accent = fill.type.colour;
    return shown;
}

/** The header's texts and the footer's, with their blanks, as the panel paints them when made wide enough that
    nothing is cut; the panel gets its width back. */
inline juce::StringArray panelSentences (ui::BlockPanel& panel)
{
    const auto width = panel.getWidth();
    panel.setSize (6000, panel.getHeight());
    const auto parts = panelGlyphs (panelPicture (panel), (float) panel.getHeight() - 26.0f);
    panel.setSize (width, panel.getHeight());
    return { textWithBlanksOf (parts.heading), textWithBlanksOf (parts.subheading), textWithBlanksOf (parts.description),
             textWithBlanksOf (parts.footer) };
}

/** Whether the panel shows the block's page: the block's keys, and its name in the header. */
inline bool showsBlockPage (ui::BlockPanel& panel, const rig::Block& block)
{
    return menuKeyOf (panel).isVisible() && panelShown (panel).subheading == drawn (ui::blockName (block));
}
} // namespace testing_support
