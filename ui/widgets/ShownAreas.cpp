/*
 * Keeps the last requested key per item; a missing entry means unknown and makes the next update()
 * repaint.
 */
#include "ui/widgets/ShownAreas.h"

namespace ui
{
bool ShownAreas::update (juce::Component& view, int item, juce::Rectangle<int> area, const juce::String& key)
{
    if (shows (item, key))
        return false;
    shown[item] = key;
    view.repaint (area);
    return true;
}

bool ShownAreas::shows (int item, const juce::String& key) const
{
    const auto found = shown.find (item);
    return found != shown.end() && found->second == key;
}

void ShownAreas::drew (juce::Graphics& g, int item, juce::Rectangle<int> area, const juce::String& key)
{
    const auto found = shown.find (item);
    // A paint clipped away from `area` left its old pixels there, so the record stands.
    if (found != shown.end() && found->second != key && g.clipRegionIntersects (area))
        shown.erase (found);
}
} // namespace ui
