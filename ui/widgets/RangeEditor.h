#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
/** The heel and toe positions of one expression assignment, 0 to 100 % of the parameter's travel, in a
    320 x 84 call-out: sliders with the component IDs "heel" and "toe", each beside its label ("heelLabel",
    "toeLabel"). Message thread. */
class RangeEditor : public juce::Component
{
public:
    /** Told both positions, as fractions of the travel, whenever the player moves either. */
    using Change = std::function<void (float heel, float toe)>;

    /** An editor standing at `heel` and `toe` (fractions of the travel). */
    RangeEditor (float heel, float toe, Change onChange);
    ~RangeEditor() override;

    void resized() override;

private:
    const Change onChange;
    juce::Slider heelSlider, toeSlider;
    juce::Label heelLabel, toeLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RangeEditor)
};
} // namespace ui
