/*
 * A touch press starts a timer that movement or release cancels; a tick that still comes reports
 * the press.
 */
#include "ui/widgets/LongPress.h"

#include <utility>

namespace ui
{
LongPress::LongPress (std::function<void (juce::Point<float>)> longPressed) : onLongPress (std::move (longPressed)) {}

LongPress::~LongPress()
{
    stopTimer();
}

void LongPress::mouseDown (const juce::MouseEvent& event)
{
    // Cleared before the source is tested, so a mouse press does not inherit the flag of an
    // earlier touch.
    fired = false;
    if (! isTouch (event.source))
        return;
    pressPosition = event.getScreenPosition().toFloat();
    startTimer (holdMs);
}

void LongPress::mouseDrag (const juce::MouseEvent& event)
{
    // Once moved this far the press stays an ordinary one, even if the finger comes back.
    if (juce::roundToInt (event.position.getDistanceFrom (event.mouseDownPosition)) >= slopPixels)
        stopTimer();
}

void LongPress::mouseUp (const juce::MouseEvent&)
{
    stopTimer();
}

bool LongPress::isTouch (const juce::MouseInputSource& source) const
{
    return source.isTouch();
}

void LongPress::timerCallback()
{
    // Stopped first so that one press fires once; `fired` is set before the callback, which can
    // therefore read it.
    stopTimer();
    fired = true;
    if (onLongPress)
        onLongPress (pressPosition);
}
} // namespace ui
