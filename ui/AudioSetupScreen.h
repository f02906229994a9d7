#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

class BrevoxProcessor;

namespace rig
{
class AudioSession;
}

namespace ui
{
/**
    The player's confirmation of the audio setup: confirms the open interface (unless a rate or buffer
    restart is counting down), closes the setup screen, lifts every mute and the output cut, and tells the
    processor's and the session's listeners. Message thread.
*/
void confirmAudioSetup (BrevoxProcessor& processor, rig::AudioSession& session);

/** The interface as the setup screen names it: device, rate and buffer, or "Nenhuma interface encontrada". */
juce::String describeInterface (juce::AudioIODevice* device);

/**
    The audio setup screen every start passes through, for now in its first form: it names the open
    interface, shows that the output is cut, opens the holder's device dialog and confirms with "Play". It
    covers the editor whole and follows the session through the session's `onChange` and, while visible, a
    15 Hz refresh. Message thread.
*/
class AudioSetupScreen : public juce::Component,
                         private juce::Timer
{
public:
    AudioSetupScreen (BrevoxProcessor& processor, rig::AudioSession& session);
    ~AudioSetupScreen() override;

    /** Re-reads every caption in the current language, then refreshes. */
    void refreshTexts();
    /** Brings every child up to date with the session, the device and the processor. */
    void refreshFromSession();

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;

    BrevoxProcessor& processor;
    rig::AudioSession& session;
    juce::Image emblem;
    juce::Label muteBadge;
    juce::Label interfaceLabel;
    juce::TextButton devicesButton;
    juce::TextButton playButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSetupScreen)
};
} // namespace ui
