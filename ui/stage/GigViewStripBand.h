#pragma once

#include "ui/stage/GigViewStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
/**
    The band of external plug-ins along the bottom of the stage view, where it lies and what a press or release
    on it does: a slot opens the picker, its plug-in's window, a bypass toggle or its menu. The drawing and the
    click rules are `strip`'s; the band has no areas while the program runs inside a plug-in host. Message thread.
*/
class GigViewStripBand
{
public:
    /** A band that asks `openPicker` to open the plug-in picker for a slot. */
    GigViewStripBand (const tv::Meters& meters, services::ExternalFx& host, std::function<void (int slot)> openPicker);

    /** Lays the band out in `band` of the view; an empty `band` leaves it without areas. */
    void layout (juce::Rectangle<int> band);
    const strip::Areas& areas() const { return bandAreas; }
    bool isShown() const { return ! bandAreas.strip.isEmpty(); }
    bool contains (juce::Point<int> p) const { return bandAreas.strip.contains (p); }

    void paint (juce::Graphics& g) const;
    /** What the slots, the input panel, the output panel and the title line show, as keys for `ShownAreas`. */
    juce::String slotsKey() const;
    juce::String inputKey() const;
    juce::String outputKey() const;
    juce::String titleKey() const;

    /** A press in the band of `view`: a pop-up press on a loaded slot opens its menu at once. */
    void press (juce::Component& view, const juce::MouseEvent& event);
    /** A release in the band of `view`: the picker, the plug-in's window, a bypass toggle or the menu. */
    void release (juce::Component& view, const juce::MouseEvent& event);
    /** Shows a loaded slot's menu over `view`: its window, another plug-in, or none. */
    void showMenu (juce::Component& view, int slot);

private:
    const tv::Meters& meters;
    services::ExternalFx& host;
    const std::function<void (int slot)> openPicker;
    strip::Areas bandAreas;
};
} // namespace ui
