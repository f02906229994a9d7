#pragma once

#include "ui/stage/GigViewOverlay.h"

namespace ui
{
/** Reads the edit mode, which preset mode keeps without showing it, and begins renames no key begins. */
struct GigViewOverlayProbe
{
    GigViewOverlay& view;

    bool isEditMode() const { return view.editMode; }

    /** Begins a rename on the preset or card `target` without the edit mode a card click needs, and on a
        footswitch's card, which no key of the view renames. */
    void beginRename (int target) { view.rename.begin (target); }

    /** Where the header's tempo box stands, which its tick repaints at rest (the stage benchmark paints it). */
    juce::Rectangle<int> tempoBox() const { return view.headerBand.areas().tempoBox; }
};
} // namespace ui
