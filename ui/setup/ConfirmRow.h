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
    ~ConfirmRow() override = default;

    /** The row's two lines, already translated; repaints. */
    void setTexts (const juce::String& title, const juce::String& detail);
    const juce::String& getTitle() const { return title; }
    /** Ticks or clears the row without telling `onToggle`; repaints only on a change. */
    void setConfirmed (bool confirmed);
    bool isConfirmed() const { return confirmed; }

    /** Told of each tick or clear by the player. */
    std::function<void (bool)> onToggle;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    juce::String title, detail;
    bool confirmed = false;
};
} // namespace ui
