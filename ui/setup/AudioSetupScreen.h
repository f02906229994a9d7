#pragma once

#include "platform/TickTimer.h"
#include "ui/setup/AudioSetupAreas.h"
#include "ui/setup/AudioSetupPainter.h"
#include "ui/setup/AudioSetupVerdicts.h"
#include "ui/setup/ConfirmRow.h"
#include "ui/setup/MuteBadge.h"
#include "ui/setup/RestartCountdown.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace ui
{
/**
    The player's confirmation of the audio setup: confirms the open interface (unless a rate or buffer
    restart is counting down), closes the setup screen, lifts every mute and the output cut of the audio road,
    and tells the processor's and the session's listeners; pressed while the start still looks for the interface, all
    of it once the look has ended. Message thread.
*/
void confirmAudioSetup (tv::AudioRoad& road, juce::ChangeBroadcaster& processorChanges, services::AudioSession& session);

/**
    The audio setup screen every start passes through: the interface, the guitar's input channel, the output
    pair, rate and buffer, what happens when the signal is lost, mono or stereo sending and the language; it
    measures the running system and keeps a two-item checklist only the player can confirm. Every toggle,
    selection and text is set from the session and the audio road by `refreshFromSession`, without
    notification, so a refresh never runs an action. It covers the editor whole and refreshes at 15 Hz while
    visible and on every change the session reports, repainting only the parts whose picture changed. Its
    children carry the component IDs "badge", "search", "device", "input", "output", "rate.<i>", "buffer.<i>",
    "language.<i>" (from 0, in the order shown), "letRing", "cut", "mono", "stereo", "line", "directMonitor",
    "test", "play" and "countdown". Message thread.
*/
class AudioSetupScreen : public juce::Component,
                         private platform::TickTimer
{
public:
    /** One live verdict: `level` 0 good, 1 attention, 2 problem; title and detail already translated. */
    using Measured = audioSetup::Measured;

    /** A screen over the session that shows `meters` and steers `road`; a change of the cut is told to the
        listeners of `processorChanges`, the processor. */
    AudioSetupScreen (tv::AudioRoad& road, const tv::Meters& meters, juce::ChangeBroadcaster& processorChanges,
                      services::AudioSession& session);
    ~AudioSetupScreen() override;

    /** Re-reads every caption and tooltip in the current language, then refreshes and repaints. */
    void refreshTexts();

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    /** Brings every child up to date with the session, the device and the audio road, without notification. */
    void refreshFromSession();
    /** Refills a box only when its texts differ and selects `index` (none when outside the list); a box
        whose pop-up is open is left alone. Nothing notifies. With `onEveryChoice`, an entry picked in the
        pop-up calls it with its text even when it is the entry shown already (the box itself tells only of
        a change). */
    static void setComboItems (juce::ComboBox& box, const juce::StringArray& items, int index,
                               const std::function<void (const juce::String&)>& onEveryChoice = {});
    /** The output-level, audio-health and latency verdicts, in that order. */
    std::array<Measured, 3> measure() const;

    /** What the paint's changing parts show, reduced to what changes their pixels. */
    struct Shown
    {
        juce::String deviceTitle, deviceDetail, footer;
        juce::Colour deviceColour;
        int guitarFill = -1, leftFill = -1, rightFill = -1; // meter fills in half pixels
        juce::String guitarValue, outputValue;
        juce::Colour guitarColour, outputColour;
        bool outputCut = false, mono = false, letRing = false;
        int latencyMs = 0;
        std::array<Measured, 3> verdicts;
    };

    Shown shownNow() const;
    /** Repaints the parts whose look differs from the one last asked for. */
    void repaintChanged();

    void timerCallback() override;

    void toggleOutputCut();
    void searchAgain();
    void chooseDevice();
    void chooseInput (const juce::String& label);
    void chooseOutput();
    void chooseRate (int index);
    void chooseBuffer (int index);
    void playTestSound();

    tv::AudioRoad& road;
    const tv::Meters& meters;
    juce::ChangeBroadcaster& processorChanges;
    services::AudioSession& session;
    services::SetupScreenSettings& setupSettings; // the session's
    AudioSetupPainter painter { session, meters, road };
    MuteBadge muteBadge;
    juce::TextButton searchButton;
    juce::ComboBox deviceBox, inputBox, outputBox;
    std::array<juce::TextButton, 3> rateButtons, bufferButtons;
    juce::TextButton letRingButton, cutButton, monoButton, stereoButton;
    std::array<juce::TextButton, 3> languageButtons;
    ConfirmRow lineRow, directMonitorRow;
    juce::TextButton testButton, playButton;
    RestartCountdown countdown { session, road };

    AudioSetupAreas areas;
    Shown shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSetupScreen)
};
} // namespace ui
