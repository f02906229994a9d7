/*
 * Recursively hides and reshows the buttons at every depth below a screen.
 */
#include "ui/widgets/SettledButtons.h"

namespace ui
{
void settleButtonsIn (juce::Component& hiddenScreen)
{
    for (auto* child : hiddenScreen.getChildren())
    {
        // isVisible() is the button's own flag, so individually hidden buttons stay hidden.
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isVisible())
        {
            button->setVisible (false);
            button->setVisible (true);
        }
        settleButtonsIn (*child);
    }
}
} // namespace ui
