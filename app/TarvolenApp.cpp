#include "app/TarvolenApp.h"

#include "app/BrevoxProcessor.h"
#include "app/WindowFitter.h"
#include "app/WindowPlacement.h"
#include "platform/DesktopFrame.h"
#include "platform/QuitRequest.h"
#include "platform/TickTimer.h"
#include "platform/WindowManagerAtoms.h"
#include "platform/XdgFolders.h"
#include "services/audio/alsa/AlsaDeviceType.h"
#include "services/settings/AppSettings.h"
#include "services/audio/session/FirstStartDevice.h"
#include "services/audio/jack/JackClientKeeper.h"
#include "services/audio/jack/JackDeviceType.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace tv
{
namespace
{
const juce::Colour windowBackground (0xff0b0c0f);
constexpr int quitRetryMs = 100;
// How long a quit waits for the block files still loading to stop: a stage of a large load may run on for seconds,
// and the program must be gone within a second.
constexpr int quitLoadBoundMs = 400;
// How long the audio interface waits for the window's first drawing before it is opened all the same.
constexpr int deviceStartBoundMs = 500;

// The window's whole client area: the processor's editor and nothing else (no input-muted bar).
class EditorContent : public juce::Component
{
public:
    /** `drawn` is told each time the editor has been painted. */
    EditorContent (juce::AudioProcessor& p, std::function<void()> drawn)
        : processor (p), editor (p.createEditorIfNeeded()), onDrawn (std::move (drawn))
    {
        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight());
    }

    ~EditorContent() override
    {
        processor.editorBeingDeleted (editor.get());
    }

    void resized() override { editor->setTopLeftPosition (0, 0); }

    void paintOverChildren (juce::Graphics&) override
    {
        if (onDrawn)
            onDrawn();
    }

    /** Whether the editor may be resized, as the window then may. */
    bool isResizable() const { return editor->isResizable(); }

private:
    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::function<void()> onDrawn;
};

/** The main window, whose close button asks the program to quit as the system does (SIGTERM, a lost display): one road
    for every quit, on which the window goes first. JUCE's own close would save and stop the loop without it. */
class MainWindow : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    void closeButtonPressed() override
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    }
};

/** The holder's channels while it is being made: none, so that it opens no device before the program's types are in. */
juce::Array<juce::StandalonePluginHolder::PluginInOuts> noChannelsYet()
{
    return { juce::StandalonePluginHolder::PluginInOuts { 0, 0 } };
}

/** The displays' user areas in their own pixels, the primary one first, each less what the desktop's panels take:
    JUCE gives the whole display as its user area on Linux. */
juce::Array<juce::Rectangle<int>> physicalUserAreas()
{
    const auto& desktop = juce::Desktop::getInstance();
    const auto& displays = desktop.getDisplays();
    // JUCE measures the displays at the desktop's scale.
    const auto physical = [scale = desktop.getGlobalScaleFactor()] (const juce::Displays::Display& display) {
        return (display.userArea.toFloat() * scale).toNearestInt();
    };
    juce::Array<juce::Rectangle<int>> areas;
    if (const auto* primary = displays.getPrimaryDisplay())
        areas.add (physical (*primary));
    for (const auto& display : displays.displays)
        if (! display.isMain)
            areas.add (physical (display));

    if (const auto work = platform::DesktopFrame::workArea())
        for (auto& area : areas)
            if (const auto common = area.getIntersection (*work); ! common.isEmpty())
                area = common;
    return areas;
}
} // namespace

TarvolenApp::TarvolenApp (EditorFactory factory) : makeEditor (std::move (factory))
{
    auto options = services::settingsOptions ("Tarvolen");
    // The configuration folder stands in for the user's "Application Support" library folder; the holder's
    // changes are saved a few seconds after the last one rather than at each.
    options.folderName = platform::configFolder().getFullPathName();
    options.millisecondsBeforeSaving = 3000;
    appProperties.setStorageParameters (options);
}

TarvolenApp::~TarvolenApp() = default;

void TarvolenApp::initialise (const juce::String&)
{
    // Before JUCE opens its display, so that the window takes a close from a window manager that starts after it.
    const platform::WindowManagerAtoms closeProtocol;
    // Without a display there is nothing to show the player, and nothing may play unconfirmed: say so and go.
    // JUCE falls back to ":0.0" when DISPLAY is unset; whatever another session runs there is not the player's.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty()
        || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::cerr << "Tarvolen: no display to open the window on (DISPLAY is unset or its X server is unreachable)"
                  << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });
    // A display that goes away is one more request to quit: the state is saved as on SIGTERM.
    displayLoss = std::make_unique<platform::DisplayLoss> ([this] { systemRequestedQuit(); });
    // Before JUCE reads it: its parser recurses and its key list grows by a search per key.
    services::setAsideUnreadableSettings (appProperties.getStorageParameters().getDefaultFile());
    // JUCE's fallback for the user settings is the "common" file, which the absolute folder makes the very
    // same file: a removed key would read back its stale copy.
    appProperties.getUserSettings()->setFallbackPropertySet (nullptr);
    // Before the window, so that JUCE's own frame timer starts slow.
    windowFrames = std::make_unique<platform::WindowFrames>();
    pointerPoll = std::make_unique<platform::PointerPoll>();
    createMainWindow();
    // Every move of the window must reach JUCE: it puts the window back where it last knew it as it next draws.
    xEventBacklog = std::make_unique<platform::XEventBacklog>();

    auto* h = holder();
    // The program's own mute rules guard the input; the holder's would only hide it behind a bar.
    h->getMuteInputValue().setValue (false);

    auto* processor = dynamic_cast<BrevoxProcessor*> (h->processor.get());
    jassert (processor != nullptr);
    const auto parts = processor->parts();
    session = std::make_unique<services::AudioSession> (h->deviceManager, parts.road, parts.settings,
                                                   [h] { h->saveAudioDeviceState(); });
    processor->setEditorHost ({ session.get(), [this] { openHolderSettings(); } });
    processor->setEditorFactory (makeEditor);
    // Every enabled MIDI input, as the holder's player hears them: the processor's timer quickens as MIDI arrives.
    h->deviceManager.addMidiInputDeviceCallback ({}, &processor->midiArrivals());

    // The window is drawn first: joining a JACK server and opening the interface hold the message thread for a
    // tenth of a second, which the player would otherwise spend before an empty screen. The start is silent until
    // Play all the same (the processor's road starts cut).
    deviceStart = std::make_unique<AfterFirstDrawing> ([this] { session->start ([this] { openDevices(); }); },
                                                       deviceStartBoundMs);
    showEditor();
}

void TarvolenApp::openDevices()
{
    auto* h = holder();
    // The program's own JACK and ALSA devices (JackDeviceType.h, AlsaDeviceType.h), then the interface confirmed last
    // with the processor's channels; a first start takes a JACK server that can be reached. A setup that does not
    // open opens nothing in its place (JUCE would fall back to another type's default, ALSA's beside a saved JACK
    // setup): the session looks for it, and "Usar" lists its type's interfaces.
    h->deviceManager.closeAudioDevice();
    services::JackDeviceType::addTo (h->deviceManager, getApplicationName());
    services::AlsaDeviceType::replaceJucesType (h->deviceManager);
    h->channelConfiguration.clear();
    const auto setup = services::startSetup (h->settings->getXmlValue ("audioSetup").get(), services::appSettings());
    services::openStartDevice (h->deviceManager, h->getNumInputChannels(), h->getNumOutputChannels(), setup.get());
}

void TarvolenApp::createMainWindow()
{
    // The window builds the holder and asks for the editor in its constructor, before the session exists and
    // before the processor has the factory: it gets an empty stand-in, which nobody sees. The real editor, which
    // builds its setup screen only when there is a session, comes in showEditor.
    // The holder opens its saved setup as it is made, before the program's JACK type is there: asked for no
    // channels, it opens no device (a saved JACK setup would otherwise fall back to ALSA's default for a moment).
    mainWindow = std::make_unique<MainWindow> ("Tarvolen", windowBackground,
                                                                 appProperties.getUserSettings(), false, juce::String(),
                                                                 nullptr, noChannelsYet(), true);
}

void TarvolenApp::showEditor()
{
    auto& window = *mainWindow;
    window.setUsingNativeTitleBar (true);
    // JUCE's constrainer points into the content being replaced.
    window.setConstrainer (nullptr);
    window.clearContentComponent();
    auto* content = new EditorContent (*holder()->processor, [this] {
        if (deviceStart != nullptr)
            deviceStart->drawn();
    });
    auto* settings = holder()->settings.get();
    const WindowRequest request { content->getWidth(), content->getHeight(),
                                  settings->getIntValue ("windowX", unsavedWindowPosition),
                                  settings->getIntValue ("windowY", unsavedWindowPosition),
                                  settings->getDoubleValue (windowScaleKey, 0.0) };
    window.setContentOwned (content, true);
    window.setResizable (content->isResizable(), false);
    // The editor has one size: on a smaller screen, such as a 1366 x 768 laptop's, it is shown whole, smaller.
    // The window manager's frame is not known before the window is shown: a title bar is assumed, and the window
    // is fitted again into the frame it gets.
    fitWindow (request, assumedWindowFrame);
    windowFitter = std::make_unique<WindowFitter> (window, [this, request] (juce::BorderSize<int> frame) {
        return fitWindow (request, frame);
    });

    // The holder's "Options" button: the audio settings are reached only through the program's own screens.
    for (auto* child : window.getChildren())
        if (dynamic_cast<juce::TextButton*> (child) != nullptr)
            child->setVisible (false);
    window.setVisible (true);
}

bool TarvolenApp::fitWindow (const WindowRequest& request, juce::BorderSize<int> frame)
{
    auto& window = *mainWindow;
    if (window.getContentComponent() == nullptr)
        return true;
    auto& desktop = juce::Desktop::getInstance();
    auto* peer = window.getPeer();
    const auto shown = peer != nullptr ? platform::DesktopFrame::screenBoundsOf (*peer) : std::nullopt;
    const auto fit = windowFit (request, desktop.getGlobalScaleFactor(), windowFitter == nullptr, shown,
                                physicalUserAreas(), frame);
    if (fit.setScale)
    {
        desktop.setGlobalScaleFactor (fit.scale);
        holder()->settings->setValue (windowScaleKey, fit.scale);
    }
    if (fit.place.has_value())
    {
        window.setBounds (*fit.place);
        // The peer took its size before the scale changed; one whose place came out the same would keep that size.
        if (peer != nullptr)
            peer->updateBounds();
    }
    else if (fit.moveBy.has_value())
    {
        window.setTopLeftPosition (window.getPosition() + *fit.moveBy);
    }
    return fit.settled();
}

void TarvolenApp::openHolderSettings()
{
    auto* h = holder();
    if (h == nullptr || session == nullptr)
        return;
    h->showAudioSettingsDialog();

    // A device switch while this dialog is up is the player's own choice.
    if (auto* dialog = juce::Component::getCurrentlyModalComponent())
    {
        session->setPlayerChoosing (true);
        juce::ModalComponentManager::getInstance()->attachCallback (
            dialog, juce::ModalCallbackFunction::create ([s = session.get(), token = session->lifetime()] (int) {
                if (! token.expired())
                    s->setPlayerChoosing (false);
            }));
    }
}

void TarvolenApp::shutdown()
{
    // A start without a display made nothing to end; and JUCE's desktop, first touched here, would open a display
    // after all (":0.0" where DISPLAY is unset: another session's server, or one that never answers and holds the
    // exit for ever).
    if (mainWindow == nullptr)
        return;
    quitSignals.reset();
    deviceStart.reset();
    // The window goes at once, whatever the rest takes; its place is kept from its bounds, which stay.
    windowFitter.reset();
    xEventBacklog.reset();
    if (mainWindow != nullptr)
        mainWindow->removeFromDesktop();
    // The loads are abandoned, as stepping away from a preset abandons them: told to stop, and waited for only
    // briefly.
    auto* processor = holder() != nullptr ? dynamic_cast<BrevoxProcessor*> (holder()->processor.get()) : nullptr;
    if (processor != nullptr)
        holder()->deviceManager.removeMidiInputDeviceCallback ({}, &processor->midiArrivals());
    const bool loadsEnded = processor == nullptr || processor->parts().rig.closeLoads (quitLoadBoundMs);
    // The views go first, while the session and the processor they read still exist.
    if (mainWindow != nullptr)
        mainWindow->clearContentComponent();
    if (processor != nullptr)
        processor->setEditorHost ({});
    // On disk before the devices are let go, with the processor's state the quit's request saved: a held JACK
    // server can keep a close waiting (JackClientKeeper.h).
    if (auto* h = holder())
        h->saveAudioDeviceState();
    appProperties.saveIfNeeded();
    session.reset();
    mainWindow.reset(); // its X calls return at once on a display that is gone
    windowFrames.reset();
    pointerPoll.reset();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    displayLoss.reset();
    appProperties.saveIfNeeded();
    if (! loadsEnded || services::JackClientKeeper::instance().closeWasAbandoned())
    {
        // A load still runs, reading the engine's tables, which the static destructors after this would free
        // under it, or the JACK library still waits in a client's close, which its own teardown would meet: the
        // program ends here, its state saved.
        std::cout.flush();
        std::cerr.flush();
        std::fflush (nullptr);
        std::_Exit (getApplicationReturnValue());
    }
}

void TarvolenApp::systemRequestedQuit()
{
    // The player sees the program go the moment they ask, whatever saving the state, closing the dialogs and ending
    // the loads take after; the window's place is kept from its bounds, which stay.
    platform::requestQuit();
    if (mainWindow != nullptr && mainWindow->isOnDesktop())
        mainWindow->removeFromDesktop();
    if (auto* h = holder())
        h->savePluginState();

    auto& modal = *juce::ModalComponentManager::getInstance();
    if (modal.getNumModalComponents() > 0)
    {
        modal.cancelAllModalComponents();
        platform::callAfterDelay (quitRetryMs, [] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }
    quit();
}

void TarvolenApp::suspended()
{
    if (auto* h = holder())
        h->savePluginState();
}
} // namespace tv
