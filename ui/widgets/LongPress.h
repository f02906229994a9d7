#pragma once

#include "platform/TickTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
/**
    Recognises a touch held still, which on a touch screen stands in for a right click: a touch press held
    520 ms without moving 9 px or more calls `onLongPress` once. Mouse and pen presses never fire it. The
    owner attaches it with juce::Component::addMouseListener and removes it before destroying it; it never
    consumes events, and an owner that must ignore the release of a long press reads `hasFired` on mouse up.
    Message thread.
*/
class LongPress : public juce::MouseListener,
                  public platform::TickTimer
{
public:
    static constexpr int holdMs = 520;
    static constexpr int slopPixels = 9;

    /** Calls `onLongPress` with the press position in screen coordinates when a touch has been held long
        enough. */
    explicit LongPress (std::function<void (juce::Point<float>)> onLongPress);
    ~LongPress() override;

    /** The current (or last) press became a long press. */
    bool hasFired() const { return fired; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void timerCallback() override;

protected:
    /** Whether presses from this source can become long presses: touches only. JUCE reports touches where the
        platform delivers them (its Linux windowing reports none), so a test stands another source in here. */
    virtual bool isTouch (const juce::MouseInputSource& source) const;

private:
    const std::function<void (juce::Point<float>)> onLongPress;
    /** Where the current touch press began, in screen coordinates. */
    juce::Point<float> pressPosition;
    bool fired = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LongPress)
};
} // namespace ui
