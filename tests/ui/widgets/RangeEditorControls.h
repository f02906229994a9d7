#pragma once

#include "ui/widgets/RangeEditor.h"
#include "tests/ui/support/ChildById.h"

namespace testing_support
{
/** The heel and toe editor's sliders and labels, found by their component IDs. */
struct RangeEditorControls
{
    ui::RangeEditor& editor;

    template <typename Control>
    Control& find (const juce::String& id) const
    {
        return childById<Control> (editor, id, "the range editor");
    }

    juce::Slider& heelSlider() const { return find<juce::Slider> ("heel"); }
    juce::Slider& toeSlider() const { return find<juce::Slider> ("toe"); }
    juce::Label& heelLabel() const { return find<juce::Label> ("heelLabel"); }
    juce::Label& toeLabel() const { return find<juce::Label> ("toeLabel"); }
};
} // namespace testing_support
