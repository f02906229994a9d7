#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/**
    JUCE writes a few texts of its audio and MIDI settings dialog without its translation table: the holder's
    feedback-loop row ("Feedback Loop:", "Mute audio input") and the buffer sizes ("128 samples (2.7 ms)"). This
    puts them through the mappings the program installs (JuceTexts.h) as the dialog opens, and again after each
    change of its device manager, on which the dialog writes the buffer sizes anew. It goes when the dialog goes.
    Message thread.
*/
class JuceDialogTexts : private juce::ComponentListener,
                        private juce::ChangeListener,
                        private juce::AsyncUpdater
{
public:
    /** Keeps the texts of `dialog` in the language until it is deleted; `devices` tells of each change of the
        devices its settings show (their device manager), if any. */
    static void keepTranslated (juce::Component& dialog, juce::ChangeBroadcaster* devices);

    /** Translates those texts in `component` and its children now. */
    static void translate (juce::Component& component);

private:
    JuceDialogTexts (juce::Component& dialog, juce::ChangeBroadcaster* devices);
    ~JuceDialogTexts() override;

    void componentBeingDeleted (juce::Component&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void handleAsyncUpdate() override;

    juce::Component& dialog;
    juce::ChangeBroadcaster* devices;

    JUCE_DECLARE_NON_COPYABLE (JuceDialogTexts)
};
} // namespace ui
