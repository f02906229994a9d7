#pragma once

#include "tests/ui/support/ChildById.h"
#include "ui/setup/AudioSetupScreen.h"

namespace testing_support
{
/** The setup screen's controls, found by their component IDs as a player finds them by what they are. */
struct SetupControls
{
    ui::AudioSetupScreen& screen;

    template <typename Control>
    Control& child (const juce::String& id) const { return childById<Control> (screen, id, "the setup screen"); }

    ui::MuteBadge& badge() const { return child<ui::MuteBadge> ("badge"); }
    juce::TextButton& search() const { return child<juce::TextButton> ("search"); }
    juce::ComboBox& deviceBox() const { return child<juce::ComboBox> ("device"); }
    juce::ComboBox& inputBox() const { return child<juce::ComboBox> ("input"); }
    juce::ComboBox& outputBox() const { return child<juce::ComboBox> ("output"); }
    juce::TextButton& rate (int i) const { return child<juce::TextButton> ("rate." + juce::String (i)); }
    juce::TextButton& buffer (int i) const { return child<juce::TextButton> ("buffer." + juce::String (i)); }
    juce::TextButton& language (int i) const { return child<juce::TextButton> ("language." + juce::String (i)); }
    juce::TextButton& test() const { return child<juce::TextButton> ("test"); }
    juce::TextButton& play() const { return child<juce::TextButton> ("play"); }
    juce::TextButton& cutButton() const { return child<juce::TextButton> ("cut"); }
    juce::TextButton& stereoButton() const { return child<juce::TextButton> ("stereo"); }
    juce::TextButton& letRingButton() const { return child<juce::TextButton> ("letRing"); }
    juce::TextButton& monoButton() const { return child<juce::TextButton> ("mono"); }
    ui::ConfirmRow& lineRow() const { return child<ui::ConfirmRow> ("line"); }
    ui::ConfirmRow& directMonitorRow() const { return child<ui::ConfirmRow> ("directMonitor"); }
    ui::RestartCountdown& countdown() const { return child<ui::RestartCountdown> ("countdown"); }

    /** What the player's pick of the entry `index` in the box's pop-up runs (the pop-up calls it later). */
    static void pickInPopup (juce::ComboBox& box, int index)
    {
        for (juce::PopupMenu::MenuItemIterator item (*box.getRootMenu()); item.next();)
            if (item.getItem().itemID == index + 1)
            {
                box.setSelectedId (index + 1); // as the pop-up's end does: told only when it changed
                if (item.getItem().action)
                    item.getItem().action();
                return;
            }
    }
};
} // namespace testing_support
