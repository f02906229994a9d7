#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** The heel and toe positions of one expression assignment, 0 to 100 % of the parameter's travel, in a
    320 x 84 call-out. Its owner wires the sliders. Message thread. */
class RangeEditor : public juce::Component
{
public:
    RangeEditor();
    ~RangeEditor() override;

    void resized() override;

    juce::Slider heelSlider, toeSlider;
    juce::Label heelLabel, toeLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RangeEditor)
};
} // namespace ui
