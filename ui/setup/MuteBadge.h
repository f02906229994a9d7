#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** The setup screen's header badge that shows, by its words and colours, whether the output is cut; its owner
    toggles the cut on a click. Message thread. */
class MuteBadge : public juce::Button
{
public:
    MuteBadge() : juce::Button ("mute") {}
    ~MuteBadge() override = default;

    /** Shows the output as cut or live; repaints only on a change. */
    void setCut (bool cut);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    bool cut = true;
};
} // namespace ui
