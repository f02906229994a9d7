#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class BrevoxProcessor;

namespace ui
{
/**
    The main view, for now in its first form: the header with the logo and the audio settings button, and
    the rig's name with the processor's status text. It re-reads both on every change message of the
    processor. Message thread.
*/
class MainView : public juce::Component,
                 private juce::ChangeListener
{
public:
    explicit MainView (BrevoxProcessor& processor);
    ~MainView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Brings the audio setup screen back; set by the editor. The audio button shows only with a session. */
    std::function<void()> onOpenAudioSetup;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    BrevoxProcessor& processor;
    juce::Image logo;
    juce::TextButton audioButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
} // namespace ui
