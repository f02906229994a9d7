#pragma once

#include "platform/TickTimer.h"
#include "services/audio/session/AudioSessionRoad.h"
#include "services/audio/session/ConfirmedInterface.h"
#include "services/audio/session/DeviceFigures.h"
#include "services/audio/session/DeviceSignature.h"
#include "services/audio/session/FirstInterfaceLook.h"
#include "services/audio/session/InterfaceChoices.h"
#include "services/audio/session/RateBufferCountdown.h"
#include "services/audio/session/SetupScreenSettings.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace services
{
/**
    Guards the standalone application's audio interface: keeps every start silent until the player confirms
    the interface, notices when the confirmed one disappears (mutes the input, lets the sound ring out or cuts
    it, asks for the setup screen, reopens it when it is back), and opens what the setup screen asks under short
    mutes. Beside it and owned by it: the interfaces offered and the player's choices among them
    (InterfaceChoices), the interface confirmed last (ConfirmedInterface), the countdown of a rate or buffer change
    (RateBufferCountdown), the look for an interface at a first start (FirstInterfaceLook) and the running device's
    latency and dropouts (DeviceFigures). It never touches the audio: it asks the audio road (AudioSessionRoad) to mute or sum, which the road
    does through flags it reads once per buffer.

    A device the session did not open and the player did not pick (JUCE falling back to another interface
    because the saved one is busy) is never confirmed: it counts as the confirmed interface being gone.

    Everything runs on the message thread except where a member says otherwise.
*/
class AudioSession : private juce::ChangeListener,
                     private platform::TickTimer,
                     private juce::AudioIODeviceCallback,
                     private juce::AsyncUpdater
{
public:
    /** `settings` is the application settings file, `saveDeviceState` saves the holder's device state after a setup
        is applied. The session judges no device and looks for none until `start`, so that the window can be drawn
        while the start device is not open yet: joining a JACK server and opening its client take a tenth of a
        second. */
    AudioSession (juce::AudioDeviceManager& deviceManager, AudioSessionRoad& road, juce::PropertiesFile& settings,
                  std::function<void()> saveDeviceState);
    /** `openStartDevice` (if any) opens the start device, which is then guarded as one open before the session was
        made would be; then the session follows the devices. Once only. */
    void start (const std::function<void()>& openStartDevice);
    ~AudioSession() override;

    /** The device whose figures the screens may show: the current one while it is open and is the confirmed
        interface (any, before the first confirmation); nullptr while none runs or the confirmed one is lost. */
    juce::AudioIODevice* runningDevice() const;
    /** The player's Play on the setup screen: the device playing now becomes the confirmed one and the holder's
        device state is saved (not while a rate or buffer change counts down), and the setup screen is no longer
        asked for. No notification. */
    void acceptCurrentSetup();
    /** The player's Play: acceptCurrentSetup, then `onTheRoad` (the road's own confirmation), then the views told; or,
        while the first look runs (isLooking), all of it once the look has ended, whatever it found: a press made
        before the interface opened is kept, never lost. A later press replaces the one kept. */
    void play (std::function<void()> onTheRoad);
    /** The start's first look for the interface runs: from the session's making until its start has opened what it
        could, and on while a JACK server answers with no interface listed (one coming up), at most
        `firstLookBoundMs` from the start. The setup screen says it is looking, not that there is no interface. */
    bool isLooking() const { return looking; }
    static constexpr std::int32_t firstLookBoundMs = 10000;
    /** Asks the editor for the setup screen and tells the views. */
    void requestSetup();
    /** The player's search: the device type (and a JACK server beside it) looks for interfaces again, the choices are rebuilt and a lost
        interface may reconnect at once; then the views are told. */
    void searchAgain();
    /** Tells the views of a change (`onChange`). */
    void notify();
    /** The confirmed interface is gone. */
    bool isLost() const { return state.load() == State::lost; }
    /** Lost with its sound server: the confirmed interface is a JACK one and no JACK server answered the last look
        for it (a server stopped or restarting, not a cable). */
    bool isServerAway() const;
    /** The confirmed interface came back after a loss and the player has not pressed Play since. */
    bool isBackAwaitingPlay() const { return state.load() == State::backAwaitingPlay; }
    /** The editor shows the setup screen while this holds: from the start, and after a loss or the player's
        request, until Play. */
    bool isSetupRequested() const { return setupRequested; }
    /** Tells `listener`, asynchronously on the message thread, each time `isSetupRequested` changes. */
    void addSetupRequestListener (juce::ChangeListener* listener) { setupRequests.addChangeListener (listener); }
    void removeSetupRequestListener (juce::ChangeListener* listener) { setupRequests.removeChangeListener (listener); }
    /** Called after every change the views must show, at once and on the message thread; one callback, the
        setup screen's, replaced by the next. */
    void setOnChange (std::function<void()> callback) { onChange = std::move (callback); }
    /** The interfaces "Usar" offers, and the player's choices among them. */
    InterfaceChoices& interfaceChoices() { return choices; }
    const InterfaceChoices& interfaceChoices() const { return choices; }
    /** The confirmed device's name; empty when none. */
    juce::String getConfirmedName() const;
    /** What the setup screen tells the player of the session's last step, beside its verdicts. */
    using Notice = SetupNotice;
    Notice getNotice() const { return notice; }

    /** Mutes, starts the 10 s countdown and reopens the device with the offered rate and size 60 ms later. */
    void requestRateAndBuffer (double rate, int bufferSize);
    /** The player's rate or buffer size: requestRateAndBuffer with the device's other figure kept; nothing without a
        device or when it runs at it already. */
    void requestRate (double rate);
    void requestBufferSize (int bufferSize);
    /** The countdown of the last rate or buffer change. */
    const RateBufferCountdown& countdown() const { return rateBufferCountdown; }
    /** The running device's latency and dropouts. */
    const DeviceFigures& deviceFigures() const { return figures; }
    /** Tells its listeners of each change of the holder's devices (the device manager's own word), as a view
        beside the holder's settings dialog needs to hear. */
    juce::ChangeBroadcaster& deviceChanges() const { return deviceManager; }

    /** Set by the application while the holder's own settings dialog is up: a device switch seen then is the
        player's and is adopted; a switch nobody asked for (JUCE's fallback to another device) is a loss. Any
        thread. */
    void setPlayerChoosing (bool choosing) { playerChoosing.store (choosing); }
    /** Expires when the session goes: steps that may outlive it (delayed calls, a dialog's callback) hold it. */
    std::weak_ptr<bool> lifetime() const { return alive; }

    /** The setup screen's own settings (let ring, mono, the checklist); each change of them notifies. */
    SetupScreenSettings& setupSettings() { return screenSettings; }
    const SetupScreenSettings& setupSettings() const { return screenSettings; }

private:
    friend struct AudioSessionProbe; // the tests reach the clock-driven state, and open setups as a choice, through it

    /** Where the session stands with the interface it awaits: the confirmed one, or the player's choice while it
        awaits Play. One at a time; the first look (`looking`) and the setup screen's request run beside them. */
    enum class State
    {
        matching,           // the device is the one awaited, or none is awaited (nothing confirmed yet)
        choiceAwaitingPlay, // the player's choice (chosenSignature) plays and awaits Play; the confirmed one stays
        lost,               // the awaited interface is gone: the input muted, the output cut or ringing out
        backAwaitingPlay    // the confirmed interface came back after a loss; the output stays cut until Play
    };
    /** Holds the session busy (`busy`) for its lifetime, then gives back what it found: the session's own openings
        are steps of its own, not changes to evaluate. */
    class BusyScope
    {
    public:
        explicit BusyScope (AudioSession& owner) : session (owner), was (owner.busy.exchange (true)) {}
        ~BusyScope() { session.busy.store (was); }

    private:
        AudioSession& session;
        const bool was;

        JUCE_DECLARE_NON_COPYABLE (BusyScope)
    };

    /** The device manager changed: evaluate. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Every 250 ms: ends the countdown, evaluates a changed device, retries a lost one or looks for one while
        none runs, samples dropouts. */
    void timerCallback() override;
    /** Evaluates on the message thread after a device start or error. */
    void handleAsyncUpdate() override;
    /** Audio thread: writes silence into the outputs it is handed; allocates nothing. */
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override;
    /** Any thread: silences a device that is not the confirmed one before its first buffer, then evaluates. */
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    /** Nothing. */
    void audioDeviceStopped() override {}
    /** Any thread: evaluates on the message thread. */
    void audioDeviceError (const juce::String&) override;

    /** Makes the current device the confirmed one and writes the seven "audio.*" settings. No notification. */
    void confirmCurrent();
    /** Looks for the confirmed interface and reopens it once it is listed again whole; the reopening at most every
        1500 ms. */
    void tryReconnect();
    /** Ends the first look once the start has run and no JACK server is coming up with its interface, or its bound
        has passed; a Play kept meanwhile is played then. */
    void endLookIfOver();
    /** Tells the screen `what` (until the next setup applied or Play) and notifies. */
    void tell (Notice what);

    /** Whether the confirmed device's name is still listed by the device type that separates inputs and outputs. */
    bool confirmedStillPlugged() const;
    /** A device now open that is the player's switch while the player is choosing: the confirmed interface is
        still there, or the player went to another device type (whose devices JUCE never falls back to). */
    bool isPlayersSwitch (const DeviceSignature& current) const;

    std::function<void()> onChange;            // see setOnChange
    juce::ChangeBroadcaster setupRequests;     // tells of every change of setupRequested
    juce::AudioDeviceManager& deviceManager;   // the holder's; its current device is the one guarded
    AudioSessionRoad& road;                    // the audio road the session mutes; outlives it
    std::function<void()> saveDeviceState;     // saves the holder's device state; called by apply
    SetupScreenSettings screenSettings;        // in the settings file; read for how a loss sounds
    std::atomic<bool> playerChoosing { false }; // see setPlayerChoosing
    std::shared_ptr<bool> alive = std::make_shared<bool> (true); // delayed steps hold a weak pointer to it

    ConfirmedInterface confirmed;              // the interface confirmed last, as the settings keep it
    InterfaceChoices choices;                  // "Usar"'s list and the player's choices
    FirstInterfaceLook firstLook;              // the look for an interface while none was ever confirmed
    DeviceFigures figures;                     // the running device's latency and dropouts
    Notice notice = Notice::none;              // see getNotice
    bool setupRequested = true;                // changed only through setSetupRequested
    std::atomic<State> state { State::matching }; // changed only through enter; read off the message thread (isLost)
    std::atomic<bool> busy { false };          // the session is opening a setup itself; notifications ignored (BusyScope)
    std::atomic<bool> preCut { false };        // audioDeviceAboutToStart already applied the loss reaction

    std::optional<DeviceSignature> chosenSignature; // the player's choice in State::choiceAwaitingPlay; none in the others
    bool looking = true;                       // see isLooking
    std::uint32_t startedMs = 0;               // when start ran
    std::function<void()> keptPlay;            // a Play pressed during the first look, its road's part; empty when none

    RateBufferCountdown rateBufferCountdown;   // of the last rate or buffer change
    std::uint32_t lastReconnectMs = 0;         // last reconnection attempt; 0 lets the next run at once
    // Until the start device is open, the manager's word is the start's own: nothing is judged yet. Declared after
    // busy, which it holds from the making until start lets it go.
    std::optional<BusyScope> untilStarted { std::in_place, *this };
    DeviceSignature lastSeenSignature = DeviceSignature::of (nullptr); // the signature last evaluated; none seen, as a gone device

    void setSetupRequested (bool requested);
    /** Moves to `next`; a choice awaiting Play is let go on leaving its state. */
    void enter (State next);
    /** Awaits Play for the player's choice `signature`; a gone one (a device gone as it opened) awaits nothing. */
    void awaitPlayFor (const DeviceSignature& signature);
    /** The interface the session awaits: the player's choice awaiting Play, else the confirmed one; none when none. */
    std::optional<DeviceSignature> awaitedSignature() const;
    /** Compares the current device with the one awaited and moves between the states (the table in the .cpp). */
    void evaluate();
    /** evaluate's steps: the awaited interface goes, stays away, comes back, or stays as it was. */
    void loseInterface (const DeviceSignature& current);
    void stayLost (const DeviceSignature& current, bool changed);
    void comeBack();
    void stayOn (bool changed);
    /** Rebuilds the choices and tells the views. */
    void showChoices();
    /** While the setup screen waits, no device runs and no confirmed interface is lost (a first start with no
        interface yet): the first look (FirstInterfaceLook), its openings at most every 1500 ms. */
    void lookForInterface();
    void reopen (const juce::AudioDeviceManager::AudioDeviceSetup& setup, bool withMute);
    /** Opens the setup as the player's choice (under a 150 ms temporary mute when asked). While the setup screen
        is asked for, the choice awaits Play (held as the interface to keep, the confirmed one and the saved
        settings left as they were); otherwise it is confirmed at once. */
    void apply (juce::AudioDeviceManager::AudioDeviceSetup setup, bool withMute);
    /** What the choices take of the session to open a choice: its own steps, under its mutes and confirmation rules. */
    InterfaceChoices::SessionSteps choiceSteps();
    /** Rebuilds the choices from the types' last scans, and tells the views when they changed. */
    void followListedChoices();
    /** Narrows a device just opened to one input (InterfaceChoices::keepOneInput), unless the session or the player
        is opening one. */
    void keepOneInput();
    juce::AudioIODeviceType* deviceType() const;
    /** The type the confirmed interface was confirmed on, else the current one (else the first). */
    juce::AudioIODeviceType* confirmedType() const;
    /** Asks the device that opened as the confirmed interface for the buffer size the player confirmed, and tells
        the screen when it keeps another. */
    void askSavedBufferSize();
    void tellIfBufferRefused (int asked);
    /** Whether a reconnection or a look for an interface may run at `at`; marks it as run when so. */
    bool reconnectDue (std::uint32_t at);

    JUCE_DECLARE_NON_COPYABLE (AudioSession)
};
} // namespace services
