#pragma once

#include "ui/stage/GigViewOverlay.h"

namespace ui
{
/** Reaches the stage view's header keys, its pieces and its dialogs, which the tests click and read. */
struct GigViewOverlayProbe
{
    GigViewOverlay& view;

    /** Turns the edit toggle on or off, as the header's toggle does outside preset mode. */
    void setEditMode (bool on)
    {
        view.editMode = on;
        view.refreshButtons();
        view.repaint();
    }
    bool isEditMode() const { return view.editMode; }
    /** Brings the header in line with the parts, as the view's tick does. */
    void refreshButtons() { view.refreshButtons(); }
    /** Repaints what changed since the last tick, as the view's tick does. */
    void repaintWhatChanged() { view.repaintWhatChanged(); }

    const GigViewHeader& header() const { return view.headerBand; }
    const GigViewCards& cards() const { return view.cardDeck; }
    const GigViewPresetList& presetList() const { return view.presetRows; }
    const GigViewStripBand& stripBand() const { return view.band; }
    GigViewRenaming& renaming() { return view.rename; }
    /** Where the cards or the preset list go, between the header and the band. */
    juce::Rectangle<int> contentArea() const { return view.content; }

    std::array<juce::TextButton, 3>& modeButtons() { return view.modeButtons; }
    LabelButton& renameButton() { return view.renameButton; }
    LabelButton& editorButton() { return view.editorButton; }
    juce::TextButton& tapButton() { return view.tapButton; }
    juce::TextButton& bankDownButton() { return view.bankDownButton; }
    juce::TextButton& bankUpButton() { return view.bankUpButton; }
    IconButton& nextPresetButton() { return view.nextPresetButton; }
    IconButton& previousPresetButton() { return view.previousPresetButton; }
    IconButton& tunerButton() { return view.tunerButton; }
};
} // namespace ui
