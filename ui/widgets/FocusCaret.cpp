/*
 * Ties the blink timer to the field's focus: a caret move starts or stops it, and each tick checks
 * the focus again.
 */
#include "ui/widgets/FocusCaret.h"

namespace ui
{
namespace
{
constexpr int blinkMs = 380; // JUCE's own caret's
} // namespace

FocusCaret::FocusCaret (juce::Component* keyFocusOwner) : juce::CaretComponent (keyFocusOwner), owner (keyFocusOwner) {}

void FocusCaret::setCaretPosition (const juce::Rectangle<int>& characterArea)
{
    const bool show = shouldShow();
    setVisible (show);
    setBounds (characterArea.withWidth (2));
    // Qualified because JUCE's caret has a timer base of its own with the same function names.
    if (show)
        TickTimer::startTimer (blinkMs);
    else
        TickTimer::stopTimer();
}

void FocusCaret::timerCallback()
{
    const bool show = shouldShow();
    setVisible (show && ! isVisible());
    if (! show)
        TickTimer::stopTimer();
}

bool FocusCaret::shouldShow() const
{
    // A field behind another modal component counts as unfocused; without an owner the caret may
    // show at any time.
    return owner == nullptr || (owner->hasKeyboardFocus (false) && ! owner->isCurrentlyBlockedByAnotherModalComponent());
}
} // namespace ui
