#pragma once

#include "ui/widgets/RangeEditor.h"

namespace ui
{
/** Reaches the heel and toe editor's sliders, which the tests move, and its labels. */
struct RangeEditorProbe
{
    RangeEditor& editor;

    juce::Slider& heelSlider() const { return editor.heelSlider; }
    juce::Slider& toeSlider() const { return editor.toeSlider; }
    juce::Label& heelLabel() const { return editor.heelLabel; }
    juce::Label& toeLabel() const { return editor.toeLabel; }
};
} // namespace ui
