#pragma once

#include "ui/overlays/MidiOverlay.h"

namespace ui
{
/** Reaches the MIDI screen's rows and controls, which the tests click and read. */
struct MidiOverlayProbe
{
    MidiOverlay& overlay;

    /** One row's action and the controls a player reads and clicks. */
    struct RowParts
    {
        services::MidiAction action;
        int index;
        juce::Label& actionLabel;
        juce::Label& messageLabel;
        juce::TextButton& learnButton;
        juce::TextButton& clearButton;
        juce::ToggleButton& latchToggle;
    };

    RowParts row (size_t number) const
    {
        auto& r = *overlay.rows[number];
        return { r.action, r.index, r.actionLabel, r.messageLabel, r.learnButton, r.clearButton, r.latchToggle };
    }

    const std::vector<std::unique_ptr<MidiOverlay::Row>>& rows() const { return overlay.rows; }
    juce::Viewport& viewport() { return overlay.viewport; }
    juce::Component& rowsContainer() { return overlay.rowsContainer; }
    juce::TextButton& closeButton() { return overlay.closeButton; }
    juce::TextButton& defaultMapButton() { return overlay.defaultMapButton; }
    juce::ToggleButton& pcToggle() { return overlay.pcToggle; }
    juce::Label& helpLabel() { return overlay.helpLabel; }
    juce::Label& statusLabel() { return overlay.statusLabel; }
    juce::Rectangle<int> panelArea() const { return overlay.panelArea; }
};
} // namespace ui
