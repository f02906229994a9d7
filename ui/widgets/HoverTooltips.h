#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ui
{
/**
    Shows the tooltips of a component's children (after JUCE's usual hover delay) while the pointer is over the
    component. JUCE's tooltip window looks for the component under the pointer eight times a second and keeps a
    listener to every mouse move on the desktop, which runs a timer of its own ten times a second; both run from
    its building to its end, with the pointer far away or the window hidden. Here the tooltip window lives only
    while the pointer is over the component, a child of it so that a tip takes its scale. Message thread.
*/
class HoverTooltips : private juce::MouseListener
{
public:
    explicit HoverTooltips (juce::Component& parent);
    ~HoverTooltips() override;

    HoverTooltips (const HoverTooltips&) = delete;
    HoverTooltips& operator= (const HoverTooltips&) = delete;

    /** The tooltip window while the pointer is over the component, and null otherwise. */
    juce::TooltipWindow* window() const { return tips.get(); }

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    juce::Component& parent;
    std::unique_ptr<juce::TooltipWindow> tips;
};
} // namespace ui
