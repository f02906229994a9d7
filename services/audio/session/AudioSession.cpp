#include "services/audio/session/AudioSession.h"

#include "platform/TickTimer.h"
#include "services/audio/session/DeviceTypes.h"
#include "services/audio/jack/JackDevice.h"
#include "services/audio/ServerDeviceType.h"
#include "platform/MonotonicClock.h"

#include <cmath>

namespace services
{
namespace
{
constexpr int timerHz = 4;
constexpr std::int32_t reconnectIntervalMs = 1500;
constexpr int unmuteDelayMs = 150;
constexpr int reopenDelayMs = 60;
} // namespace

AudioSession::AudioSession (juce::AudioDeviceManager& manager, AudioSessionRoad& audioRoad, juce::PropertiesFile& settingsFile,
                            std::function<void()> saveState)
    : deviceManager (manager), road (audioRoad), saveDeviceState (std::move (saveState)),
      screenSettings (settingsFile, audioRoad, [this] { notify(); }), confirmed (settingsFile),
      choices (manager, confirmed, choiceSteps()), firstLook (manager),
      figures ([this] { return runningDevice(); }, audioRoad)
{
    deviceManager.addChangeListener (this);
    deviceManager.addAudioCallback (this);
}

InterfaceChoices::SessionSteps AudioSession::choiceSteps()
{
    return { .applyChoice = [this] (const juce::AudioDeviceManager::AudioDeviceSetup& setup) { apply (setup, true); },
             .switchType = [this] (const juce::String& typeName)
             {
                 const BusyScope switching (*this);
                 deviceManager.setCurrentAudioDeviceType (typeName, false);
             },
             .reopenQuietly = [this] (const juce::AudioDeviceManager::AudioDeviceSetup& setup) { reopen (setup, false); },
             .tell = [this] (SetupNotice what) { tell (what); },
             .runningDevice = [this] { return runningDevice(); } };
}

void AudioSession::start (const std::function<void()>& openStartDevice)
{
    jassert (! isTimerRunning());
    // The start's own device, as one the session opens itself: no stranger to silence, no switch to judge.
    if (openStartDevice)
        openStartDevice();
    untilStarted.reset();
    choices.rebuild();
    evaluate();
    askSavedBufferSize();
    lastSeenSignature = DeviceSignature::of (deviceManager.getCurrentAudioDevice());
    startedMs = platform::millisecondsNow();
    startTimerHz (timerHz);
    endLookIfOver();
}

void AudioSession::endLookIfOver()
{
    if (! looking || ! isTimerRunning())
        return;
    // A server that answers and lists no interface yet is coming up (PipeWire's, before its session manager brings
    // the card): its interface is still looked for, as the first look (FirstInterfaceLook) and the reconnection do.
    auto* jack = ServerDeviceType::of (deviceTypeNamed (deviceManager, JackDevice::typeName));
    const bool serverComingUp = runningDevice() == nullptr && jack != nullptr && jack->reachedServer()
                             && jack->getDeviceNames (false).isEmpty();
    if (serverComingUp && platform::elapsedSince (startedMs, platform::millisecondsNow()) < firstLookBoundMs)
        return;
    looking = false;
    if (auto played = std::exchange (keptPlay, nullptr))
    {
        acceptCurrentSetup();
        played();
    }
    notify();
}

void AudioSession::play (std::function<void()> onTheRoad)
{
    if (looking)
    {
        keptPlay = onTheRoad ? std::move (onTheRoad) : [] {};
        notify();
        return;
    }
    acceptCurrentSetup();
    if (onTheRoad)
        onTheRoad();
    notify();
}

void AudioSession::askSavedBufferSize()
{
    // The holder's saved state leaves out a size the device reports as its default, as a JACK server's own is:
    // the server keeps whatever size other programs left it at. The size the player confirmed is asked for.
    auto* device = deviceManager.getCurrentAudioDevice();
    const int saved = confirmed.bufferSize();
    if (device == nullptr || saved <= 0 || device->getCurrentBufferSizeSamples() == saved
        || DeviceSignature::of (device) != confirmed.signature() || ! device->getAvailableBufferSizes().contains (saved))
        return;
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.bufferSize = saved;
    reopen (setup, false);
    lastSeenSignature = DeviceSignature::of (deviceManager.getCurrentAudioDevice());
    tellIfBufferRefused (saved);
}

void AudioSession::tellIfBufferRefused (int asked)
{
    if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && device->getCurrentBufferSizeSamples() != asked)
        tell (Notice::bufferRefused);
}

AudioSession::~AudioSession()
{
    *alive = false;
    stopTimer();
    cancelPendingUpdate();
    deviceManager.removeAudioCallback (this);
    deviceManager.removeChangeListener (this);
}

juce::AudioIODevice* AudioSession::runningDevice() const
{
    // The views ask many times a second: only what makes the signature a gone one is looked at, not its texts.
    auto* device = deviceManager.getCurrentAudioDevice();
    if (isLost() || isDeviceGone (device))
        return nullptr;
    return device;
}

void AudioSession::notify()
{
    if (onChange)
        onChange();
}

//======================================================================================================
void AudioSession::enter (State next)
{
    if (next != State::choiceAwaitingPlay)
        chosenSignature.reset();
    state.store (next);
}

void AudioSession::awaitPlayFor (const DeviceSignature& signature)
{
    enter (signature.isGone() ? State::matching : State::choiceAwaitingPlay);
    if (! signature.isGone())
        chosenSignature = signature;
}

std::optional<DeviceSignature> AudioSession::awaitedSignature() const
{
    // The player's choice while it awaits Play stands for the confirmed interface, which stays as it was saved.
    return state.load() == State::choiceAwaitingPlay ? chosenSignature : confirmed.signature();
}

// The session meets the current device at every change of it, and at each tick that finds its signature changed:
//
//   state now     the device is the awaited one   next state          what the session does
//   lost          no                              lost                cuts a tail left with no device; shows a new device
//   any other     no                              lost                mutes (rings out or cuts), asks for the setup screen
//   lost          yes                             backAwaitingPlay    lets the input play; the output waits for Play
//   any other     yes                             as it was           shows a new device
//
// A lost session then looks for its interface (tryReconnect); any other narrows a new device to one input.
void AudioSession::evaluate()
{
    if (busy.load())
        return;

    // A device that is gone (closed under the manager, or its interface gone, which a JACK device tells at once as
    // an error) has a gone signature: it is not the awaited interface.
    const auto current = DeviceSignature::of (deviceManager.getCurrentAudioDevice());
    bool changed = current != lastSeenSignature;
    lastSeenSignature = current;
    if (changed)
        figures.restart(); // another device, or the same one opened again, counts its dropouts afresh

    // Another interface while the confirmed one is still connected is the player's switch only while the
    // player is choosing; JUCE opening a fallback for a busy interface must not overwrite the choice.
    auto awaited = awaitedSignature();
    if (awaited && current != *awaited && ! isLost() && ! current.isGone() && isPlayersSwitch (current))
    {
        confirmCurrent();
        awaited = current;
        changed = true;
    }

    const bool isAwaited = ! awaited || current == *awaited;
    if (! isAwaited)
        isLost() ? stayLost (current, changed) : loseInterface (current);
    else if (isLost())
        comeBack();
    else
        stayOn (changed);

    if (isLost())
        tryReconnect();
    else if (changed)
        keepOneInput();
}

void AudioSession::loseInterface (const DeviceSignature& current)
{
    enter (State::lost); // a choice that went before Play is let go: the confirmed one is looked for
    // A tail rings out only on a device that still plays; with none there is nothing to ring, and the output is
    // cut at once, as the setup screen then says.
    if (! preCut.load())
        road.interfaceLost (screenSettings.getLetRing() && ! current.isGone());
    setSetupRequested (true);
    preCut.store (false);
    showChoices();
}

void AudioSession::stayLost (const DeviceSignature& current, bool changed)
{
    preCut.store (false);
    if (current.isGone() && road.isRingingOut())
        road.interfaceLost (false); // the device that rang out is gone too
    if (changed)
        showChoices();
}

void AudioSession::comeBack()
{
    // Back again: the input may play, but only the setup screen's confirmation ends the cut.
    enter (State::backAwaitingPlay);
    road.interfaceBack();
    preCut.store (false);
    showChoices();
}

void AudioSession::stayOn (bool changed)
{
    preCut.store (false);
    if (changed)
        showChoices();
}

void AudioSession::showChoices()
{
    choices.rebuild();
    notify();
}

void AudioSession::confirmCurrent()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    const auto current = DeviceSignature::of (device);
    if (current.isGone())
        return;

    confirmed.confirm (*device, current, deviceManager.getAudioDeviceSetup());
    if (state.load() == State::choiceAwaitingPlay)
        enter (State::matching);
}

void AudioSession::acceptCurrentSetup()
{
    if (deviceManager.getCurrentAudioDevice() != nullptr && ! rateBufferCountdown.isActive())
    {
        confirmCurrent();
        if (isLost())
            enter (State::matching);
        if (saveDeviceState)
            saveDeviceState();
    }
    if (isBackAwaitingPlay())
        enter (State::matching);
    notice = Notice::none;
    setSetupRequested (false);
}

void AudioSession::requestSetup()
{
    setSetupRequested (true);
    notify();
}

void AudioSession::setSetupRequested (bool requested)
{
    if (setupRequested == requested)
        return;
    setupRequested = requested;
    setupRequests.sendChangeMessage();
}

void AudioSession::searchAgain()
{
    // A JACK server offered beside the current type, and the current type.
    auto* jack = deviceTypeNamed (deviceManager, JackDevice::typeName);
    if (jack != nullptr)
        jack->scanForDevices();
    if (auto* current = deviceType(); current != nullptr && current != jack)
        current->scanForDevices();
    choices.rebuild();
    lastReconnectMs = 0;
    evaluate();
    notify();
}

juce::AudioIODeviceType* AudioSession::deviceType() const
{
    return currentDeviceType (deviceManager);
}

juce::AudioIODeviceType* AudioSession::confirmedType() const
{
    auto* type = deviceTypeNamed (deviceManager, confirmed.typeName());
    return type != nullptr ? type : deviceType();
}

bool AudioSession::isServerAway() const
{
    auto* server = ServerDeviceType::of (confirmedType());
    return isLost() && server != nullptr && ! server->reachedServer();
}

bool AudioSession::confirmedStillPlugged() const
{
    const auto name = getConfirmedName();
    auto* type = deviceType();
    if (name.isEmpty() || type == nullptr || ! type->hasSeparateInputsAndOutputs())
        return false;
    return type->getDeviceNames (false).contains (name);
}

bool AudioSession::isPlayersSwitch (const DeviceSignature& current) const
{
    if (! playerChoosing.load())
        return false;
    return current.typeName() != confirmed.typeName() || confirmedStillPlugged();
}

void AudioSession::tell (Notice what)
{
    notice = what;
    notify();
}

bool AudioSession::reconnectDue (std::uint32_t at)
{
    if (lastReconnectMs != 0 && platform::elapsedSince (lastReconnectMs, at) < reconnectIntervalMs)
        return false;
    lastReconnectMs = at;
    return true;
}

void AudioSession::tryReconnect()
{
    // The interface is looked for at every call, so that a server or card that is back is seen within a tick;
    // reopening it is what is held to one try every 1500 ms. It is looked for where it was confirmed: a JACK setup
    // whose server was not there at the start has the holder fall back to another type, whose list never holds it.
    const auto out = confirmed.outputName();
    auto* current = deviceType();
    auto* type = confirmedType();
    if (out.isEmpty() || type == nullptr || ! type->hasSeparateInputsAndOutputs())
        return;
    letDeadDeviceGoAndScan (deviceManager, *type);
    followListedChoices();
    // The whole interface, or nothing yet: a card's sink and source come back one after the other (PipeWire's), and
    // a device opened on the output alone would be another interface, never found again under its name.
    const auto in = confirmed.inputName();
    if (! type->getDeviceNames (false).contains (out) || (in.isNotEmpty() && ! type->getDeviceNames (true).contains (in)))
        return;
    // Whether the interface is back is the signature's to say, as evaluate says it, never the name's: a device of
    // the confirmed name made while its server was still coming up may lack the capture and play without it. The
    // manager would reopen such a device in place, with the channels it found when it was made, so it goes and a
    // new one is made.
    if (auto* device = deviceManager.getCurrentAudioDevice(); type == current && device != nullptr && device->getName() == out
                                                              && deviceManager.getAudioDeviceSetup().inputDeviceName == in)
    {
        if (DeviceSignature::of (device) == confirmed.signature() || ! reconnectDue (platform::millisecondsNow()))
            return;
        deviceManager.closeAudioDevice();
    }
    else if (! reconnectDue (platform::millisecondsNow()))
        return;

    {
        const BusyScope reopening (*this);
        if (type != current)
            deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
        deviceManager.setAudioDeviceSetup (confirmed.applyTo (deviceManager.getAudioDeviceSetup()), true);
    }
    // An open can outlast the interval (an ALSA stream awaits its first cycle for seconds): timed from its start, the
    // next try would be due in the evaluation below, made from within this one, and so on while opens fail.
    lastReconnectMs = platform::millisecondsNow();
    evaluate();
}

// While the confirmed interface is awaited, "Usar" shows what is there now: another server come in the place of the
// one it was on (jackd for PipeWire, or the other way round), whose interfaces the player may take meanwhile.
void AudioSession::followListedChoices()
{
    if (choices.rebuild())
        notify();
}

void AudioSession::lookForInterface()
{
    // Only while the setup screen waits and no confirmed interface is awaited (tryReconnect waits for that one).
    if (! setupRequested || isLost())
        return;
    const bool untouched = state.load() != State::choiceAwaitingPlay && ! confirmed.signature() && ! playerChoosing.load();
    const auto result = firstLook.look (untouched, [this] { return reconnectDue (platform::millisecondsNow()); });
    if (result == FirstInterfaceLook::Result::listedNone)
        choices.rebuild();
    else if (result == FirstInterfaceLook::Result::opened)
        evaluate();
}

juce::String AudioSession::getConfirmedName() const
{
    return confirmed.name();
}

//======================================================================================================
void AudioSession::reopen (const juce::AudioDeviceManager::AudioDeviceSetup& setup, bool withMute)
{
    const bool wasMuted = road.isTemporarilyMuted();
    if (withMute)
        road.setTemporaryMute (true);

    {
        const BusyScope reopening (*this);
        deviceManager.setAudioDeviceSetup (setup, true);
    }
    figures.restart();

    // A mute already running belongs to an earlier reopening or a countdown, which end it themselves.
    if (withMute && ! wasMuted && ! rateBufferCountdown.isActive())
    {
        platform::callAfterDelay (unmuteDelayMs, [this, token = std::weak_ptr<bool> (alive)] {
            if (token.expired() || rateBufferCountdown.isActive())
                return;
            road.setTemporaryMute (false);
        });
    }
}

void AudioSession::apply (juce::AudioDeviceManager::AudioDeviceSetup setup, bool withMute)
{
    notice = Notice::none;
    reopen (setup, withMute);

    const bool awaitsPlay = setupRequested;
    if (deviceManager.getCurrentAudioDevice() != nullptr)
    {
        // On the setup screen a choice is the player's only once Play confirms it: quit before, and the next start
        // opens the interface confirmed last. Once played (a rate or buffer change that reopens after Play) it is
        // confirmed at once.
        if (awaitsPlay)
        {
            awaitPlayFor (DeviceSignature::of (deviceManager.getCurrentAudioDevice()));
        }
        else
        {
            confirmCurrent();
            if (isLost() || isBackAwaitingPlay())
                enter (State::matching);
        }
    }
    lastSeenSignature = DeviceSignature::of (deviceManager.getCurrentAudioDevice());
    if (saveDeviceState && ! awaitsPlay)
        saveDeviceState();
    choices.rebuild();
    notify();
}

void AudioSession::keepOneInput()
{
    if (busy.load() || isLost() || playerChoosing.load() || ! choices.keepOneInput())
        return;
    lastSeenSignature = DeviceSignature::of (deviceManager.getCurrentAudioDevice());
    notify();
}

void AudioSession::requestRateAndBuffer (double rate, int bufferSize)
{
    if (deviceManager.getCurrentAudioDevice() == nullptr)
        return;

    rateBufferCountdown.start (rate, bufferSize, platform::millisecondsNow());
    road.setTemporaryMute (true);
    notify();

    platform::callAfterDelay (reopenDelayMs, [this, token = std::weak_ptr<bool> (alive), rate, bufferSize] {
        if (token.expired())
            return;
        apply (setupOffering (deviceManager, rate, bufferSize), false);
        tellIfBufferRefused (bufferSize);
    });
}

void AudioSession::requestRate (double rate)
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr || std::abs (device->getCurrentSampleRate() - rate) <= 1.0)
        return;
    requestRateAndBuffer (rate, device->getCurrentBufferSizeSamples());
}

void AudioSession::requestBufferSize (int bufferSize)
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr || device->getCurrentBufferSizeSamples() == bufferSize)
        return;
    requestRateAndBuffer (device->getCurrentSampleRate(), bufferSize);
}

//======================================================================================================
void AudioSession::changeListenerCallback (juce::ChangeBroadcaster*)
{
    evaluate();
}

void AudioSession::handleAsyncUpdate()
{
    evaluate();
}

void AudioSession::timerCallback()
{
    const auto at = platform::millisecondsNow();
    if (rateBufferCountdown.endIfDue (at))
    {
        road.setTemporaryMute (false);
        notify();
    }
    if (rateBufferCountdown.isActive())
        notify();

    if (DeviceSignature::of (deviceManager.getCurrentAudioDevice()) != lastSeenSignature)
        evaluate();
    else if (isLost())
        tryReconnect();
    else
        lookForInterface();

    endLookIfOver();
    figures.sampleIfDue (at);
}

void AudioSession::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                                     int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);
}

void AudioSession::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (! busy.load())
    {
        const auto confirmedNow = confirmed.signature();
        const auto starting = DeviceSignature::of (device);
        const bool unconfirmedDevice = confirmedNow && *confirmedNow != starting;
        const bool playersSwitch = ! isLost() && isPlayersSwitch (starting);
        if (unconfirmedDevice && ! preCut.load() && ! playersSwitch)
        {
            // Silence the stranger before its first buffer reaches the output; evaluate follows.
            road.interfaceLost (screenSettings.getLetRing());
            preCut.store (true);
        }
    }
    triggerAsyncUpdate();
}

void AudioSession::audioDeviceError (const juce::String&)
{
    triggerAsyncUpdate();
}
} // namespace services
