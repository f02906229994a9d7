#pragma once

#include "platform/TickTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/**
    A text field's caret that blinks only while its field has the keyboard focus. JUCE's own caret keeps its
    blink timer running in every field built, focused or not, hidden views' fields too: about three ticks a
    second each on JUCE's timer thread. This one stops blinking at the first tick after the focus left and starts
    again when the field moves its caret on taking the focus back. Message thread.
*/
class FocusCaret : public juce::CaretComponent, private platform::TickTimer
{
public:
    explicit FocusCaret (juce::Component* keyFocusOwner);

    void setCaretPosition (const juce::Rectangle<int>& characterArea) override;

private:
    void timerCallback() override;
    bool shouldShow() const;

    juce::Component* const owner;
};
} // namespace ui
