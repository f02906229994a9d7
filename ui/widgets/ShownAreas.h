#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace ui
{
/**
    What each area of a view shows, so that a timer repaints only the areas whose content changed. An area's
    content is told as a key: any text that differs whenever the picture there does. The timer records the key
    it asks an area to be repainted with; a paint that reaches the area with another key (the content changed
    again before the paint) leaves the area unknown, so that the next tick repaints it. Message thread.
*/
class ShownAreas
{
public:
    /** From a timer: unless `area` of `view` shows `key`, repaints it and records `key`. True if it repainted. */
    bool update (juce::Component& view, int item, juce::Rectangle<int> area, const juce::String& key);

    /** From a paint: area `item` was drawn with `key` wherever the clip of `g` reaches it. */
    void drew (juce::Graphics& g, int item, juce::Rectangle<int> area, const juce::String& key);

    /** Whether `item` was last recorded with `key`. */
    bool shows (int item, const juce::String& key) const;

    /** Forgets every area, so that the next tick repaints each. */
    void forget() { shown.clear(); }

private:
    std::map<int, juce::String> shown;
};
} // namespace ui
