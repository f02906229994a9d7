#pragma once

#include "ui/stage/GigViewOverlay.h"

namespace ui
{
/** Reads the stage view's pieces: the areas where the player clicks (the preset rows, drawn
    as bare text, the strip's slots and where the cards go) and the edit mode, which preset mode keeps without
    showing it; begins renames no key begins. */
struct GigViewOverlayProbe
{
    GigViewOverlay& view;

    bool isEditMode() const { return view.editMode; }

    const GigViewPresetList& presetList() const { return view.presetRows; }
    const GigViewStripBand& stripBand() const { return view.band; }
    /** Begins a rename on the preset or card `target` without the edit mode a card click needs, and on a
        footswitch's card, which no key of the view renames. */
    void beginRename (int target) { view.rename.begin (target); }
    /** Where the cards or the preset list go, between the header and the band. */
    juce::Rectangle<int> contentArea() const { return view.content; }
};
} // namespace ui
