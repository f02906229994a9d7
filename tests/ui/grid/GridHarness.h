#pragma once

#include "app/BrevoxProcessor.h"
#include "rig/model/BlockRegistry.h"
#include "tests/ui/grid/GridViewProbe.h"
#include "tests/ui/support/MouseEvents.h"
#include "tests/ui/support/RigFonts.h"
#include "tests/ui/support/TextPicture.h"
#include "ui/grid/GridView.h"
#include "ui/text/Translation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace testing_support
{
/** The place of a type in the catalogue's table, as the add menu numbers its items; -1 for an unknown id. */
inline int catalogueIndex (const juce::String& typeId)
{
    const auto& all = rig::BlockRegistry::all();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].id == typeId)
            return (int) i;
    return -1;
}

/** Centre of the cell's tile in `grid`, laid out as it paints now. */
inline juce::Point<float> tileCentreIn (ui::GridView& grid, rig::Cell cell)
{
    ui::GridViewProbe { grid }.layout();
    const auto& geometry = ui::GridViewProbe { grid }.geometry();
    const float x = geometry.slotsLeft + ((float) cell.slot + 0.5f) * geometry.slotWidth;
    if (cell.lane == 0)
        return { x, geometry.mainTop[cell.path] + 10.0f * geometry.scale + geometry.tileSize / 2.0f };
    if (ui::GridViewProbe { grid }.laneOpen (cell.path))
        return { x, geometry.parallelTop[cell.path] + 4.0f * geometry.scale + geometry.parallelTileSize / 2.0f };
    return { x, geometry.parallelTop[cell.path] + geometry.parallelHeight[cell.path] / 2.0f };
}

/** The processor's starter rig in a grid of the application's size, with what its callbacks were told. The
    processor is prepared as a host prepares it before its first buffer, so the starter rig's snapshot plays and
    each rebuild replaces it, with no handover still waiting for an audio thread. */
struct GridHarness
{
    static constexpr int width = 1138;
    static constexpr int height = 450;

    GridHarness()
    {
        processor.prepareToPlay (48000.0, 512);
        grid.setSize (width, height);
        grid.setCallbacks ({ [this] (rig::Cell cell) { selections.push_back (cell); },
                             [this] (int path) { merges.push_back (path); },
                             [this] (int path) { splits.push_back (path); },
                             [this] { ++inputs; },
                             [this] { ++outputs; },
                             [this] (int footswitch) { learned.push_back (footswitch); } });
    }

    rig::Rig& rig() { return processor.parts().rig; }
    std::shared_ptr<rig::Block> at (rig::Cell cell) { return processor.parts().rig.referenceAt (cell).lock(); }

    /** The grid as it paints now, on an opaque image. */
    juce::Image paint()
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics g (image);
        grid.paintEntireComponent (g, true);
        return image;
    }

    /** Centre of the cell's tile, with the grid laid out as it paints now. */
    juce::Point<float> tileCentre (rig::Cell cell) { return tileCentreIn (grid, cell); }

    /** Whether the path's parallel lane is drawn open: the dashed pill that offers a closed one, and its text,
        is not painted for it. */
    bool laneShownOpen (int path)
    {
        const Picture picture (grid.getWidth(), grid.getHeight(), [this] (juce::Graphics& g) { grid.paintEntireComponent (g, true); });
        const auto shown = textOf (picture.glyphs);
        const auto offerOfPath0 = drawn ("+ " + ui::tr ("caminho paralelo (2 amps, wet/dry)"));
        if (path == 0)
            return ! shown.contains (offerOfPath0);
        return ! shown.replace (offerOfPath0, {}).contains (drawn ("+ " + ui::tr ("caminho paralelo")));
    }

    /** Presses the cell's tile and carries it to `to` without letting go, as a pointer's drag does. */
    void carry (rig::Cell cell, juce::Point<float> to)
    {
        const auto from = tileCentre (cell);
        grid.mouseDown (mouseEventOn (grid, from, juce::ModifierKeys::leftButtonModifier));
        grid.mouseDrag (dragEventOn (grid, from, to));
    }

    /** The side of the cell's tile. */
    float tileSide (rig::Cell cell)
    {
        ui::GridViewProbe { grid }.layout();
        const auto& geometry = ui::GridViewProbe { grid }.geometry();
        return cell.lane == 0 ? geometry.tileSize : geometry.parallelTileSize;
    }

    const RigFonts fonts;
    BrevoxProcessor processor;
    ui::GridView grid { processor.parts().rig };
    std::vector<rig::Cell> selections;
    std::vector<int> learned, splits, merges;
    int inputs = 0, outputs = 0;
};

/** The brightest pixel of an area, by HSB brightness. */
inline juce::Colour brightest (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Colour best (0xff000000);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getBrightness() > best.getBrightness())
                best = c;
    return best;
}

/** Pixels of an area that differ from the grid's background. */
inline int drawnPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != juce::Colour (0xff0b0c0f))
                ++count;
    return count;
}

/** Whether two colours are within `tolerance` on every channel. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 24)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** One item of a menu as the player sees it. */
struct MenuLine
{
    int id;
    juce::String text;
    bool enabled, ticked, header;
    const juce::PopupMenu* subMenu;
};

/** The items of a menu's top level, separators left out; their submenus live as long as the menu. */
inline std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator)
            lines.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSectionHeader, item.subMenu.get() });
    }
    return lines;
}

/** The first top-level item with that text, or null. */
inline const MenuLine* lineNamed (const std::vector<MenuLine>& lines, const juce::String& text)
{
    for (const auto& line : lines)
        if (line.text == text)
            return &line;
    return nullptr;
}
} // namespace testing_support
