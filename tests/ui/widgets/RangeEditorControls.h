#pragma once

#include "ui/widgets/RangeEditor.h"

#include <stdexcept>

namespace testing_support
{
/** The heel and toe editor's sliders and labels, found by their component IDs. */
struct RangeEditorControls
{
    ui::RangeEditor& editor;

    template <typename Control>
    Control& find (const juce::String& id) const
    {
        if (auto* control = dynamic_cast<Control*> (editor.findChildWithID (id)))
            return *control;
        throw std::runtime_error ("the range editor has no " + id.toStdString());
    }

    juce::Slider& heelSlider() const { return find<juce::Slider> ("heel"); }
    juce::Slider& toeSlider() const { return find<juce::Slider> ("toe"); }
    juce::Label& heelLabel() const { return find<juce::Label> ("heelLabel"); }
    juce::Label& toeLabel() const { return find<juce::Label> ("toeLabel"); }
};
} // namespace testing_support
