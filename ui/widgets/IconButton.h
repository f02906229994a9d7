#pragma once

#include "ui/look/Colours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
/**
    The square key of the header and the stage view: a raised key with an icon drawn by its owner's painter.
    While toggled on, the key is tinted in the accent and the icon is a lighter accent. Message thread.
*/
class IconButton : public juce::Button
{
public:
    /** Draws the icon into the box it is given, in the colour it is given. */
    using Painter = std::function<void (juce::Graphics&, juce::Rectangle<float>, juce::Colour)>;

    /** Without a painter the key is drawn with no icon. */
    IconButton (const juce::String& name, Painter painter, juce::Colour accent = colours::accent);
    ~IconButton() override;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const Painter painter;
    const juce::Colour accent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
} // namespace ui
