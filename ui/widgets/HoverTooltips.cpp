#include "ui/widgets/HoverTooltips.h"

namespace ui
{
HoverTooltips::HoverTooltips (juce::Component& p) : parent (p)
{
    parent.addMouseListener (this, true);
}

HoverTooltips::~HoverTooltips()
{
    parent.removeMouseListener (this);
}

void HoverTooltips::mouseEnter (const juce::MouseEvent&)
{
    if (tips == nullptr)
        tips = std::make_unique<juce::TooltipWindow> (&parent);
}

void HoverTooltips::mouseExit (const juce::MouseEvent& e)
{
    // Leaving one child for another is no exit from the component.
    if (! parent.getScreenBounds().contains (e.getScreenPosition()))
        tips.reset();
}
} // namespace ui
