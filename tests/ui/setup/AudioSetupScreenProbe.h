#pragma once

#include "ui/setup/AudioSetupScreen.h"

namespace ui
{
/** The tests' way to the setup screen's refresh, verdicts, children and areas. */
struct AudioSetupScreenProbe
{
    AudioSetupScreen& screen;

    /** Brings every child up to date with the session, the device and the audio road, as the screen's change
        listener and timer do. */
    void refreshFromSession() { screen.refreshFromSession(); }
    /** The output-level, audio-health and latency verdicts, in that order. */
    std::array<AudioSetupScreen::Measured, 3> measure() const { return screen.measure(); }
    juce::Button& badge() { return screen.muteBadge; }
    juce::TextButton& search() { return screen.searchButton; }
    juce::ComboBox& deviceBox() { return screen.deviceBox; }
    juce::ComboBox& inputBox() { return screen.inputBox; }
    juce::ComboBox& outputBox() { return screen.outputBox; }
    juce::TextButton& rate (int i) { return screen.rateButtons[(size_t) i]; }
    juce::TextButton& buffer (int i) { return screen.bufferButtons[(size_t) i]; }
    juce::TextButton& language (int i) { return screen.languageButtons[(size_t) i]; }
    juce::TextButton& test() { return screen.testButton; }
    juce::TextButton& play() { return screen.playButton; }
    juce::TextButton& cutButton() { return screen.cutButton; }
    juce::TextButton& stereoButton() { return screen.stereoButton; }
    juce::TextButton& letRingButton() { return screen.letRingButton; }
    juce::TextButton& monoButton() { return screen.monoButton; }
    ConfirmRow& lineRow() { return screen.lineRow; }
    ConfirmRow& directMonitorRow() { return screen.directMonitorRow; }
    RestartCountdown& countdown() { return screen.countdown; }
    MuteBadge& muteBadge() { return screen.muteBadge; }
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
    const std::array<juce::Rectangle<int>, 3>& verdictAreas() { return screen.areas.verdictAreas; }
    juce::Rectangle<int> signalLossHintArea() const { return screen.areas.signalLossHintArea; }
    juce::Rectangle<int> deviceTextArea() const { return screen.areas.deviceTextArea; }
    juce::Rectangle<int> deviceStatusArea() const { return screen.areas.deviceStatusArea; }
    juce::Rectangle<int> footerTextArea() const { return screen.areas.footerTextArea; }
    juce::Rectangle<int> outputMeterArea() const { return screen.areas.outputMeterArea; }
    juce::Rectangle<int> guitarHintArea() const { return screen.areas.guitarHintArea; }
    juce::Rectangle<int> guitarMeterArea() const { return screen.areas.guitarMeterArea; }
    juce::Rectangle<int> liveCard() const { return screen.areas.liveCard; }
};
} // namespace ui
