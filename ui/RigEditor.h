#pragma once

#include "app/EditorHost.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/widgets/HoverTooltips.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class BrevoxProcessor;

namespace ui
{
class AudioSetupScreen;
class MainView;
} // namespace ui

/**
    The processor's editor and the whole content of the main window (1320 x 870): it holds the main view
    and, when the application lends it an audio session, the audio setup screen in front of it, which it shows
    exactly while the session asks for it. It installs the shared look and feel on itself and as the Desktop
    default, rebuilds the main view whole after every change of the interface language, and shows the tooltips
    its views set after the usual hover delay. Message thread.
*/
class RigEditor : public juce::AudioProcessorEditor,
                  private juce::ChangeListener,
                  private juce::FocusChangeListener
{
public:
    explicit RigEditor (BrevoxProcessor& processor, tv::EditorHost host = {});
    ~RigEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentSizeChanged() override {}

private:
    /** Deletes the main view and builds a new one behind the setup screen. */
    void buildMainView();
    /** The session's setup request changed. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void globalFocusChanged (juce::Component* focused) override;
    /** Shows the setup screen exactly while the session asks for it, and the main view otherwise. */
    void applyShowRule();
    void openAudioSetup();
    void rebuildAfterLanguageChange();

    BrevoxProcessor& processor;
    const tv::EditorHost host;
    juce::SharedResourcePointer<ui::RigLookAndFeel> lookAndFeel;
    std::unique_ptr<ui::MainView> mainView;
    std::unique_ptr<ui::AudioSetupScreen> setupScreen;
    // A child of the editor, so a tip takes the editor's scale and never leaves a window behind a plug-in host.
    ui::HoverTooltips tooltips { *this };
    int languageListenerId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RigEditor)
};
