#pragma once

#include "app/AfterFirstDrawing.h"
#include "app/EditorFactory.h"
#include "app/QuitSignals.h"
#include "app/WindowFitter.h"
#include "app/WindowPlacement.h"
#include "platform/DisplayLoss.h"
#include "platform/PointerPoll.h"
#include "platform/WindowFrames.h"
#include "platform/XEventBacklog.h"
#include "services/audio/session/AudioSession.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace tv
{
/**
    The application object: JUCE's standalone holder runs the one processor inside the main window; the
    object owns the holder's settings store, the audio session and the window, starts them in order, lends
    the session and the holder's settings dialog to the processor's editor (`BrevoxProcessor::setEditorHost`),
    hands the processor the editor factory it was given, and shuts down in reverse. Message thread.
*/
class TarvolenApp : public juce::JUCEApplication
{
public:
    /** An application whose processor builds its editors with `makeEditor` (an empty stand-in without). */
    explicit TarvolenApp (EditorFactory makeEditor = {});
    ~TarvolenApp() override;

    const juce::String getApplicationName() override { return "Tarvolen"; }
    const juce::String getApplicationVersion() override { return "1.4.1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    /** Takes the window off the screen, saves the processor state, closes open dialogs and quits once none is left
        (retried every 100 ms). The window's close button asks for the same. */
    void systemRequestedQuit() override;
    /** Saves the processor state. */
    void suspended() override;

private:
    friend struct TarvolenAppProbe; // the tests reach the settings store, session and window it hands no one

    /** The holder inside the main window; null before `initialise` and after `shutdown`. */
    juce::StandalonePluginHolder* holder() const { return mainWindow != nullptr ? mainWindow->getPluginHolder() : nullptr; }
    void createMainWindow();
    void showEditor();
    /** Puts the program's device types in and opens the interface a start opens. */
    void openDevices();
    /** Scales and places the window as `windowFit` decides, so that it and its `frame` fit the desktop's usable
        area; true when it already stood there. */
    bool fitWindow (const WindowRequest& request, juce::BorderSize<int> frame);
    void openHolderSettings();

    // Declared first, so ended last: the window and the session read the settings store.
    juce::ApplicationProperties appProperties;
    std::unique_ptr<services::AudioSession> session;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;

    const EditorFactory makeEditor;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<AfterFirstDrawing> deviceStart; // opens the interface once the window is drawn
    std::unique_ptr<platform::DisplayLoss> displayLoss;
    std::unique_ptr<WindowFitter> windowFitter;
    std::unique_ptr<platform::XEventBacklog> xEventBacklog;
    std::unique_ptr<platform::WindowFrames> windowFrames;
    std::unique_ptr<platform::PointerPoll> pointerPoll;
};
} // namespace tv
