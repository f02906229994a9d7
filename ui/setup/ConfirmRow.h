#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
/**
    A row of the setup screen's checklist, for what only the player can confirm: a title, a detail line and a
    tick box; a click ticks or clears it, and a press dragged out of the row before its release changes
    nothing. Message thread.
*/
class ConfirmRow : public juce::Component
{
public:
    /** A row that tells `onToggle` of each tick or clear by the player. */
    explicit ConfirmRow (std::function<void (bool)> onToggle);
    ~ConfirmRow() override = default;

    /** The row's two lines, already translated, which are also its accessible title and description; repaints. */
    void setTexts (const juce::String& title, const juce::String& detail);
    /** Ticks or clears the row without telling `onToggle`; repaints only on a change. */
    void setConfirmed (bool confirmed);

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    const std::function<void (bool)> onToggle;
    juce::String title, detail;
    bool confirmed = false;
};
} // namespace ui
