#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace rig
{
class Rig;
}

namespace tv
{
class PresetLibrary;
}

namespace ui
{
/** Strokes an open chevron pointing up or down, centred in `box`: the face of the preset step buttons. */
void drawChevron (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, bool up);

/**
    The stage view's preset list: the current preset large, the next two above it, the previous two below; a
    click on a row loads the preset it shows. A preset waiting for its files stands in the current preset's
    place, with the loading mark, until it takes over. Everything it draws is read from the preset library and the rig on
    every paint. Message thread.
*/
class GigViewPresetList
{
public:
    /** The rows from the top down. */
    enum Row
    {
        nextPreset2,
        nextPreset,
        currentPreset,
        previousPreset,
        previousPreset2,
        numRows
    };

    GigViewPresetList (tv::PresetLibrary& presets, const rig::Rig& rig);

    /** Lays the rows out in the view's content area. */
    void layout (juce::Rectangle<int> content);
    juce::Rectangle<int> rowArea (Row row) const { return rows[(size_t) row]; }

    /** Draws the rows; the current preset's name and code stay out while `currentHidden` (a field lies over it). */
    void paint (juce::Graphics& g, bool currentHidden) const;
    /** What the list shows, as a key for `ShownAreas`. */
    juce::String key() const;

    /** Loads the preset the row at `p` shows, if there is one; true when `p` is on the current preset's row,
        which loads nothing. */
    bool click (juce::Point<int> p);

private:
    tv::PresetLibrary& presets;
    const rig::Rig& rig;
    std::array<juce::Rectangle<int>, numRows> rows;
};
} // namespace ui
