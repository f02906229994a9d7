/*
 * Edits two fractions as whole-percent sliders and reports both together whenever either value
 * changes. The constructor sets range and callback first, then the starting values silently, and
 * its final setSize() triggers the first layout. Nothing ties the sliders to each other, so heel
 * may stand above toe.
 */
#include "ui/widgets/RangeEditor.h"

#include "ui/text/Translation.h"

#include <utility>

namespace ui
{
RangeEditor::RangeEditor (float heel, float toe, Change change) : onChange (std::move (change))
{
    for (auto* slider : { &heelSlider, &toeSlider })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 64, 22);
        // Must precede setValue(), which clamps to the current range and snaps to its step: 0.254
        // becomes 25.4, then 25, and is reported as 0.25.
        slider->setRange (0.0, 100.0, 1.0);
        slider->setTextValueSuffix (" %");
        slider->onValueChange = [this] {
            if (onChange)
                onChange ((float) (heelSlider.getValue() * 0.01), (float) (toeSlider.getValue() * 0.01));
        };
        addAndMakeVisible (*slider);
    }
    // Without notification, so opening the editor does not report a change.
    heelSlider.setValue (heel * 100.0, juce::dontSendNotification);
    toeSlider.setValue (toe * 100.0, juce::dontSendNotification);
    heelSlider.setComponentID ("heel");
    toeSlider.setComponentID ("toe");
    heelLabel.setComponentID ("heelLabel");
    toeLabel.setComponentID ("toeLabel");
    heelLabel.setText (tr ("Calcanhar"), juce::dontSendNotification);
    toeLabel.setText (tr ("Ponta"), juce::dontSendNotification);
    addAndMakeVisible (heelLabel);
    addAndMakeVisible (toeLabel);
    setSize (320, 84);
}

RangeEditor::~RangeEditor() = default;

void RangeEditor::resized()
{
    const int innerWidth = juce::jmax (getWidth() - 16, 0);
    const int labelWidth = juce::jmin (innerWidth, 80);
    const int innerHeight = juce::jmax (getHeight() - 16, 0);
    const int rowHeight = juce::jmin (innerHeight, 32);
    heelLabel.setBounds (8, 8, labelWidth, rowHeight);
    heelSlider.setBounds (8 + labelWidth, 8, innerWidth - labelWidth, rowHeight);
    // At 320 x 84 the inner height is 68: the first row takes 32, the gap 4 and the second row the
    // remaining 32, from y = 44. When space runs short the second row shrinks first, never below
    // zero.
    const int rest = innerHeight - rowHeight;
    const int gap = juce::jmin (rest, 4);
    const int y = 8 + rowHeight + gap;
    toeLabel.setBounds (8, y, labelWidth, rest - gap);
    toeSlider.setBounds (8 + labelWidth, y, innerWidth - labelWidth, rest - gap);
}
} // namespace ui
