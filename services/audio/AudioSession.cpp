#include "services/audio/AudioSession.h"

#include "services/audio/AlsaDeviceType.h"

#include "services/audio/DelayedCall.h"
#include "services/audio/DeviceTypes.h"
#include "services/audio/JackDevice.h"
#include "services/audio/JackDeviceType.h"
#include "services/audio/MillisecondCounter.h"
#include "services/settings/SettingKeys.h"

#include <algorithm>

namespace services
{
namespace
{
namespace keys = settingKeys;

constexpr int timerHz = 4;
constexpr std::int32_t reconnectIntervalMs = 1500;
constexpr int unmuteDelayMs = 150;
constexpr int reopenDelayMs = 60;

juce::BigInteger exactBits (int first, int count)
{
    juce::BigInteger bits;
    bits.setRange (first, count, true);
    return bits;
}
} // namespace

AudioSession::AudioSession (juce::AudioDeviceManager& manager, AudioSessionRoad& audioRoad, juce::PropertiesFile& settingsFile,
                            std::function<void()> saveState)
    : deviceManager (manager), road (audioRoad), settings (settingsFile), saveDeviceState (std::move (saveState)),
      screenSettings (settingsFile, audioRoad, [this] { notify(); })
{
    confirmedSignature = settings.getValue (keys::audioConfirmed);
    rebuildChoices();
    deviceManager.addChangeListener (this);
    deviceManager.addAudioCallback (this);
    evaluate();
    askSavedBufferSize();
    lastSeenSignature = signatureOf (deviceManager.getCurrentAudioDevice());
    startTimerHz (timerHz);
}

void AudioSession::askSavedBufferSize()
{
    // The holder's saved state leaves out a size the device reports as its default, as a JACK server's own is:
    // the server keeps whatever size other programs left it at. The size the player confirmed is asked for.
    auto* device = deviceManager.getCurrentAudioDevice();
    const int saved = settings.getIntValue (keys::audioBuffer, 0);
    if (device == nullptr || saved <= 0 || device->getCurrentBufferSizeSamples() == saved
        || signatureOf (device) != readConfirmedSignature() || ! device->getAvailableBufferSizes().contains (saved))
        return;
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.bufferSize = saved;
    reopen (setup, false);
    lastSeenSignature = signatureOf (deviceManager.getCurrentAudioDevice());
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

juce::String AudioSession::signatureOf (juce::AudioIODevice* device)
{
    // A device that is no longer open (its server shut down, its card went away under it) is no device: the
    // manager may still hold it under its old name, but it plays nothing.
    if (device == nullptr || ! device->isOpen())
        return {};
    return device->getTypeName() + "|" + device->getName() + "|" + device->getInputChannelNames().joinIntoString (",")
         + "|" + device->getOutputChannelNames().joinIntoString (",");
}

juce::String AudioSession::typeOf (const juce::String& signature)
{
    return signature.upToFirstOccurrenceOf ("|", false, false);
}

juce::String AudioSession::nameOf (const juce::String& signature)
{
    return signature.fromFirstOccurrenceOf ("|", false, false).upToFirstOccurrenceOf ("|", false, false);
}

juce::AudioIODevice* AudioSession::runningDevice() const
{
    // The views ask many times a second: only what makes the signature empty is looked at, not its texts.
    auto* device = deviceManager.getCurrentAudioDevice();
    if (lost.load() || device == nullptr || ! device->isOpen())
        return nullptr;
    return device;
}

juce::String AudioSession::readConfirmedSignature() const
{
    const juce::ScopedLock lock (signatureLock);
    return confirmedSignature;
}

void AudioSession::notify()
{
    if (onChange)
        onChange();
}

//======================================================================================================
void AudioSession::evaluate()
{
    if (busy.load())
        return;

    auto current = signatureOf (deviceManager.getCurrentAudioDevice());
    // The player's choice while it awaits Play stands for the confirmed interface, which stays as it was saved.
    auto confirmed = chosenSignature.isNotEmpty() ? chosenSignature : readConfirmedSignature();
    bool changed = current != lastSeenSignature;
    lastSeenSignature = current;
    if (changed)
    {
        dropouts.clear(); // another device, or the same one opened again, counts its dropouts afresh
        graphDropouts.clear();
    }

    // Another interface while the confirmed one is still connected is the player's switch only while the
    // player is choosing; JUCE opening a fallback for a busy interface must not overwrite the choice.
    if (confirmed.isNotEmpty() && current != confirmed && ! lost.load() && current.isNotEmpty()
        && isPlayersSwitch (current))
    {
        confirmCurrent();
        confirmed = current;
        changed = true;
    }

    if (confirmed.isNotEmpty() && current != confirmed)
    {
        if (lost.load())
        {
            preCut.store (false);
            if (current.isEmpty() && road.isRingingOut())
                road.interfaceLost (false); // the device that rang out is gone too
            if (changed)
            {
                rebuildChoices();
                notify();
            }
        }
        else
        {
            lost.store (true);
            backAwaitingPlay = false;
            chosenSignature.clear(); // a choice that went before Play is let go: the confirmed one is looked for
            // A tail rings out only on a device that still plays; with none there is nothing to ring, and the
            // output is cut at once, as the setup screen then says.
            if (! preCut.load())
                road.interfaceLost (screenSettings.getLetRing() && current.isNotEmpty());
            setSetupRequested (true);
            preCut.store (false);
            rebuildChoices();
            notify();
        }
    }
    else if (lost.load())
    {
        // Back again: the input may play, but only the setup screen's confirmation ends the cut.
        lost.store (false);
        backAwaitingPlay = true;
        road.interfaceBack();
        preCut.store (false);
        rebuildChoices();
        notify();
    }
    else
    {
        preCut.store (false);
        if (changed)
        {
            rebuildChoices();
            notify();
        }
    }

    if (lost.load())
        tryReconnect();
    else if (changed)
        keepOneInput();
}

void AudioSession::confirmCurrent()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    const auto current = signatureOf (device);
    if (current.isEmpty())
        return;

    {
        const juce::ScopedLock lock (signatureLock);
        confirmedSignature = current;
    }
    chosenSignature.clear();

    const auto setup = deviceManager.getAudioDeviceSetup();
    const int firstInput = device->getActiveInputChannels().findNextSetBit (0);
    const int firstOutput = device->getActiveOutputChannels().findNextSetBit (0);
    settings.setValue (keys::audioConfirmed, current);
    settings.setValue (keys::audioOut, setup.outputDeviceName);
    settings.setValue (keys::audioIn, setup.inputDeviceName);
    settings.setValue (keys::audioRate, device->getCurrentSampleRate());
    settings.setValue (keys::audioBuffer, device->getCurrentBufferSizeSamples());
    settings.setValue (keys::audioInputChannel, std::max (firstInput, 0));
    settings.setValue (keys::audioOutputPair, std::max (firstOutput, 0) / 2);
}

void AudioSession::acceptCurrentSetup()
{
    if (deviceManager.getCurrentAudioDevice() != nullptr && ! countdownActive)
    {
        confirmCurrent();
        lost = false;
        if (saveDeviceState)
            saveDeviceState();
    }
    backAwaitingPlay = false;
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
    rebuildChoices();
    lastReconnectMs = 0;
    evaluate();
    notify();
}

juce::AudioIODeviceType* AudioSession::deviceType() const
{
    const auto& types = deviceManager.getAvailableDeviceTypes();
    if (types.isEmpty())
        return nullptr;
    const auto currentName = deviceManager.getCurrentAudioDeviceType();
    for (auto* type : types)
        if (type->getTypeName() == currentName)
            return type;
    return types.getFirst();
}

juce::AudioIODeviceType* AudioSession::confirmedType() const
{
    auto* confirmed = deviceTypeNamed (deviceManager, typeOf (readConfirmedSignature()));
    return confirmed != nullptr ? confirmed : deviceType();
}

bool AudioSession::isServerAway() const
{
    auto* jack = dynamic_cast<JackDeviceType*> (confirmedType());
    return lost.load() && jack != nullptr && ! jack->reachedServer();
}

bool AudioSession::confirmedStillPlugged() const
{
    const auto name = getConfirmedName();
    auto* type = deviceType();
    if (name.isEmpty() || type == nullptr || ! type->hasSeparateInputsAndOutputs())
        return false;
    return type->getDeviceNames (false).contains (name);
}

bool AudioSession::isPlayersSwitch (const juce::String& current) const
{
    if (! playerChoosing.load())
        return false;
    return typeOf (current) != typeOf (readConfirmedSignature()) || confirmedStillPlugged();
}

void AudioSession::tell (Notice what)
{
    notice = what;
    notify();
}

bool AudioSession::reconnectDue (std::uint32_t at)
{
    if (lastReconnectMs != 0 && elapsedSince (lastReconnectMs, at) < reconnectIntervalMs)
        return false;
    lastReconnectMs = at;
    return true;
}

void AudioSession::tryReconnect()
{
    // The interface is looked for at every call, so that a server or card that is back is seen within a tick;
    // reopening it is what is held to one try every 1500 ms. It is looked for where it was confirmed: a JACK setup
    // whose server was not there at the start has the holder fall back to another type, whose list never holds it.
    const auto out = settings.getValue (keys::audioOut);
    auto* current = deviceType();
    auto* type = confirmedType();
    if (out.isEmpty() || type == nullptr || ! type->hasSeparateInputsAndOutputs())
        return;
    letDeadDeviceGoAndScan (*type);
    followListedChoices();
    // The whole interface, or nothing yet: a card's sink and source come back one after the other (PipeWire's), and
    // a device opened on the output alone would be another interface, never found again under its name.
    const auto in = settings.getValue (keys::audioIn);
    if (! type->getDeviceNames (false).contains (out) || (in.isNotEmpty() && ! type->getDeviceNames (true).contains (in)))
        return;
    // Whether the interface is back is the signature's to say, as evaluate says it, never the name's: a device of
    // the confirmed name made while its server was still coming up may lack the capture and play without it. The
    // manager would reopen such a device in place, with the channels it found when it was made, so it goes and a
    // new one is made.
    if (auto* device = deviceManager.getCurrentAudioDevice(); type == current && device != nullptr && device->getName() == out
                                                              && deviceManager.getAudioDeviceSetup().inputDeviceName == in)
    {
        if (signatureOf (device) == readConfirmedSignature() || ! reconnectDue (millisecondsNow()))
            return;
        deviceManager.closeAudioDevice();
    }
    else if (! reconnectDue (millisecondsNow()))
        return;

    busy.store (true);
    if (type != current)
        deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.outputDeviceName = out;
    setup.inputDeviceName = in;
    setup.sampleRate = settings.getDoubleValue (keys::audioRate, keys::defaultAudioRate);
    setup.bufferSize = settings.getIntValue (keys::audioBuffer, keys::defaultAudioBuffer);
    setup.inputChannels = exactBits (settings.getIntValue (keys::audioInputChannel, 0), 1);
    setup.useDefaultInputChannels = false;
    setup.outputChannels = exactBits (2 * settings.getIntValue (keys::audioOutputPair, 0), 2);
    setup.useDefaultOutputChannels = false;

    deviceManager.setAudioDeviceSetup (setup, true);
    busy.store (false);
    evaluate();
}

void AudioSession::letDeadDeviceGoAndScan (juce::AudioIODeviceType& type)
{
    // A device of the scanned type that died under the manager (its server stopped, its card went away) is let go:
    // the manager would reopen it in place, and a JACK device keeps the client of the gone server it was lent, so
    // it could never reach a new one. A new device is made from a setup instead.
    if (&type == deviceType())
        if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && ! device->isOpen())
            deviceManager.closeAudioDevice();
    // The type's list is what it saw at its last scan: a server that stopped and started again, or a card
    // plugged back in, is listed only after a new one.
    type.scanForDevices();
}

// While the confirmed interface is awaited, "Usar" shows what is there now: another server come in the place of the
// one it was on (jackd for PipeWire, or the other way round), whose interfaces the player may take meanwhile.
void AudioSession::followListedChoices()
{
    const auto before = choices;
    rebuildChoices();
    if (choices != before)
        notify();
}

bool AudioSession::jackServerWithoutInterface (juce::AudioIODeviceType& type)
{
    auto* jack = dynamic_cast<JackDeviceType*> (&type);
    return jack != nullptr && jack->reachedServer() && jack->getDeviceNames (false).isEmpty();
}

void AudioSession::lookForInterface()
{
    // Only while the setup screen waits and no confirmed interface is awaited (tryReconnect waits for that one).
    if (! setupRequested || lost.load())
        return;
    if (signatureOf (deviceManager.getCurrentAudioDevice()).isNotEmpty())
    {
        takeLateCapture();
        return;
    }

    // A JACK server first (jackd's or PipeWire's: ALSA's "default" on a desktop is a sound server's route that
    // resamples and sums), then the current type; another type that lists an interface now (a JACK server started
    // after the program, whose start chose the first type when none listed any) is taken in its place. A JACK
    // server the program was on is waited for: while it restarts, another type's interface is one the player
    // never chose, and taking it would keep the program off the server once it is back.
    auto* current = deviceType();
    if (current == nullptr)
        return;
    std::vector<juce::AudioIODeviceType*> order;
    if (auto* jack = deviceTypeNamed (deviceManager, JackDevice::typeName))
        order.push_back (jack);
    if (std::find (order.begin(), order.end(), current) == order.end())
        order.push_back (current);
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (std::find (order.begin(), order.end(), type) == order.end() && current->getTypeName() != JackDevice::typeName)
            order.push_back (type);
    juce::AudioIODeviceType* found = nullptr;
    for (auto* type : order)
    {
        letDeadDeviceGoAndScan (*type);
        if (! type->getDeviceNames (false).isEmpty())
        {
            found = type;
            break;
        }
        // ALSA's "default" on a PipeWire desktop opens as soon as the server runs: taken then, it would keep the
        // program off the server's JACK, whose card comes later, seconds later on a loaded machine or where the
        // session manager starts late. A server that answers is waited for as long as it lists no interface: no
        // bound outlasts every start, and ALSA's "default" is only for a machine where no JACK server answers.
        if (jackServerWithoutInterface (*type))
            break;
    }
    if (found == nullptr)
    {
        rebuildChoices();
        return;
    }
    // Looked for at every tick, opened at most every 1500 ms, as the confirmed interface is (tryReconnect).
    if (! reconnectDue (millisecondsNow()))
        return;

    // The type's default interface with its default channels, as the holder opens one at start; evaluate
    // keeps the first input only, as it does there, and the setup screen shows it.
    if (found != current)
        deviceManager.setCurrentAudioDeviceType (found->getTypeName(), true);
    if (signatureOf (deviceManager.getCurrentAudioDevice()).isEmpty())
    {
        auto setup = deviceManager.getAudioDeviceSetup();
        setup.outputDeviceName = defaultInterface (*found, false);
        setup.inputDeviceName = defaultInterface (*found, true);
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
        deviceManager.setAudioDeviceSetup (setup, false);
    }
    noteIfShortOfCapture (*found);
    evaluate();
}

void AudioSession::noteIfShortOfCapture (const juce::AudioIODeviceType& type)
{
    // A sound server coming up lists a card's sink a moment before its source (PipeWire's, the more so when the
    // machine is loaded): an interface opened in that moment has no inputs of its own.
    auto* device = deviceManager.getCurrentAudioDevice();
    const auto setup = deviceManager.getAudioDeviceSetup();
    const bool shortOfCapture = type.hasSeparateInputsAndOutputs() && device != nullptr
                             && (setup.inputDeviceName != setup.outputDeviceName || device->getInputChannelNames().isEmpty());
    openedShortOfCapture = shortOfCapture ? signatureOf (device) : juce::String();
}

void AudioSession::takeLateCapture()
{
    // Only the device the look opened, before the player chose or played anything: theirs stands as it is.
    auto* type = deviceType();
    if (openedShortOfCapture.isEmpty() || openedShortOfCapture != signatureOf (deviceManager.getCurrentAudioDevice())
        || chosenSignature.isNotEmpty() || readConfirmedSignature().isNotEmpty() || playerChoosing.load()
        || type == nullptr || ! reconnectDue (millisecondsNow()))
        return;
    auto setup = deviceManager.getAudioDeviceSetup();
    type->scanForDevices();
    if (! type->getDeviceNames (true).contains (setup.outputDeviceName))
        return;
    // The manager would reopen a device of the same names in place, with the channels it found when it was made:
    // it goes, and a new one is made.
    deviceManager.closeAudioDevice();
    setup.inputDeviceName = setup.outputDeviceName;
    setup.useDefaultInputChannels = true;
    deviceManager.setAudioDeviceSetup (setup, false);
    noteIfShortOfCapture (*type);
    evaluate();
}

void AudioSession::rebuildChoices()
{
    choices.clear();
    auto* type = deviceType();
    if (type == nullptr)
        return;

    // A JACK server that can be reached is offered beside another current type (ALSA's route, chosen once), first:
    // the way back to it is a choice like any other. ALSA's route is offered after a JACK server's interfaces, so
    // that a player whose server plays badly can take the sound server's ALSA layer from the screen.
    if (auto* jack = deviceTypeNamed (deviceManager, JackDevice::typeName); jack != nullptr && jack != type)
        addChoicesOf (*jack, JackDevice::typeName);
    addChoicesOf (*type, {});
    if (auto* alsa = deviceTypeNamed (deviceManager, AlsaDeviceType::typeName);
        alsa != nullptr && alsa != type && type->getTypeName() == JackDevice::typeName)
        addChoicesOf (*alsa, AlsaDeviceType::typeName);
}

void AudioSession::addChoicesOf (juce::AudioIODeviceType& type, const juce::String& otherType)
{
    const auto outs = type.getDeviceNames (false);
    const auto ins = type.getDeviceNames (true);
    const auto first = choices.size();
    if (! type.hasSeparateInputsAndOutputs())
    {
        for (const auto& name : outs)
            choices.push_back ({ name, name, true, otherType });
        return;
    }

    const int def = std::max (type.getDefaultDeviceIndex (true), 0);
    const auto defaultInput = juce::isPositiveAndBelow (def, ins.size()) ? ins[def] : juce::String();
    for (const auto& name : outs)
    {
        if (ins.contains (name))
            choices.push_back ({ name, name, true, otherType });
        else
            choices.push_back ({ name, defaultInput, false, otherType });
    }
    std::stable_partition (choices.begin() + (std::ptrdiff_t) first, choices.end(),
                           [] (const Choice& c) { return c.sameDevice; });
}

int AudioSession::getCurrentChoice() const
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    for (size_t i = 0; i < choices.size(); ++i)
    {
        const auto& c = choices[i];
        if (c.otherType.isEmpty() && c.outputName == setup.outputDeviceName
            && (c.inputName == setup.inputDeviceName || ! c.sameDevice))
            return (int) i;
    }
    return -1;
}

int AudioSession::getSelectedOutputPair() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return -1;
    const int first = device->getActiveOutputChannels().findNextSetBit (0);
    return first < 0 ? -1 : first / 2;
}

juce::String AudioSession::getConfirmedName() const
{
    return nameOf (readConfirmedSignature());
}

//======================================================================================================
void AudioSession::reopen (const juce::AudioDeviceManager::AudioDeviceSetup& setup, bool withMute)
{
    const bool wasMuted = road.isTemporarilyMuted();
    if (withMute)
        road.setTemporaryMute (true);

    busy.store (true);
    deviceManager.setAudioDeviceSetup (setup, true);
    busy.store (false);
    dropouts.clear();
    graphDropouts.clear();

    // A mute already running belongs to an earlier reopening or a countdown, which end it themselves.
    if (withMute && ! wasMuted && ! countdownActive)
    {
        callNoSoonerThan (unmuteDelayMs, [this, token = std::weak_ptr<bool> (alive)] {
            if (token.expired() || countdownActive)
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
            chosenSignature = signatureOf (deviceManager.getCurrentAudioDevice());
        else
            confirmCurrent();
        lost.store (false);
        backAwaitingPlay = false;
    }
    lastSeenSignature = signatureOf (deviceManager.getCurrentAudioDevice());
    if (saveDeviceState && ! awaitsPlay)
        saveDeviceState();
    rebuildChoices();
    notify();
}

void AudioSession::chooseInterface (int index, const std::function<int (const juce::StringArray&)>& guitarInputOf)
{
    if (! juce::isPositiveAndBelow (index, (int) choices.size()))
        return;
    // The input the player chose stays the guitar's through every change and back: an interface without it takes
    // another for the time being, and the next interface that has it gets it again.
    if (auto* before = runningDevice(); before != nullptr && guitarInputName.isEmpty())
        guitarInputName = before->getInputChannelNames()[before->getActiveInputChannels().findNextSetBit (0)];
    const auto guitarName = guitarInputName;

    const auto chosen = choices[(size_t) index];
    if (chosen.otherType.isNotEmpty())
    {
        // JUCE opens the type's default interface as it switches; the choice follows at once.
        busy.store (true);
        deviceManager.setCurrentAudioDeviceType (chosen.otherType, false);
        busy.store (false);
    }
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.outputDeviceName = chosen.outputName;
    setup.inputDeviceName = chosen.inputName;
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    const int confirmedSize = settings.getIntValue (keys::audioBuffer, 0);
    if (confirmedSize > 0)
        setup.bufferSize = confirmedSize;
    apply (setup, true);

    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return;
    setup = deviceManager.getAudioDeviceSetup();
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
    const auto inputs = device->getInputChannelNames();
    const int kept = guitarName.isNotEmpty() ? inputs.indexOf (guitarName) : -1;
    setup.inputChannels.clear();
    if (const int guitar = kept >= 0 ? kept : guitarInputOf (inputs); guitar >= 0)
        setup.inputChannels.setBit (guitar);
    setup.outputChannels.clear();
    setup.outputChannels.setRange (0, juce::jmin (2, device->getOutputChannelNames().size()), true);
    apply (setup, true);
    if (guitarName.isNotEmpty() && kept < 0)
        tell (Notice::inputNotOnInterface);
    else if (auto* opened = deviceManager.getCurrentAudioDevice();
             opened != nullptr && opened->getAvailableBufferSizes().contains (confirmedSize))
        tellIfBufferRefused (confirmedSize);
}

void AudioSession::chooseInput (int channel)
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr || ! juce::isPositiveAndBelow (channel, device->getInputChannelNames().size())
        || device->getActiveInputChannels() == exactBits (channel, 1))
        return;
    guitarInputName = device->getInputChannelNames()[channel];
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.useDefaultInputChannels = false;
    setup.inputChannels = exactBits (channel, 1);
    apply (setup, true);
}

void AudioSession::keepOneInput()
{
    // The rig hears one guitar input: a device that opens with more (the holder's defaults at a first start)
    // would have the processor take them as a stereo pair and mix the second into the guitar at half its
    // level. The first one stays, as the setup screen shows it. Only a device just opened is narrowed: more
    // inputs opened later on the player's word (the holder's own dialog, a JACK patchbay connecting a second
    // port) stay. No mute of its own: at a first start the output is still cut.
    auto* device = deviceManager.getCurrentAudioDevice();
    if (busy.load() || lost.load() || playerChoosing.load() || device == nullptr || ! device->isOpen())
        return;
    const auto active = device->getActiveInputChannels();
    if (active.countNumberOfSetBits() <= 1)
        return;
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.useDefaultInputChannels = false;
    setup.inputChannels = exactBits (active.findNextSetBit (0), 1);
    reopen (setup, false);
    lastSeenSignature = signatureOf (deviceManager.getCurrentAudioDevice());
    notify();
}

void AudioSession::requestRateAndBuffer (double rate, int bufferSize)
{
    if (deviceManager.getCurrentAudioDevice() == nullptr)
        return;

    pendingRate = rate;
    pendingBuffer = bufferSize;
    countdownActive = true;
    countdownDeadline = millisecondsNow() + countdownMs;
    road.setTemporaryMute (true);
    notify();

    callNoSoonerThan (reopenDelayMs, [this, token = std::weak_ptr<bool> (alive), rate, bufferSize] {
        if (token.expired())
            return;
        auto setup = deviceManager.getAudioDeviceSetup();
        if (auto* device = deviceManager.getCurrentAudioDevice())
        {
            const auto rates = device->getAvailableSampleRates();
            if (std::any_of (rates.begin(), rates.end(), [rate] (double r) { return std::abs (r - rate) < 1.0; }))
                setup.sampleRate = rate;
            if (device->getAvailableBufferSizes().contains (bufferSize))
                setup.bufferSize = bufferSize;
        }
        apply (setup, false);
        tellIfBufferRefused (bufferSize);
    });
}

std::int32_t AudioSession::countdownRemainingMs() const
{
    return elapsedSince (millisecondsNow(), countdownDeadline);
}

double AudioSession::getLatencyMs() const
{
    auto* device = runningDevice();
    if (device == nullptr)
        return 0.0;

    // The devices' figures hold their buffering (ALSA's periods; a JACK device adds the cycle's buffer to its
    // ports' latency, which leave it out): adding the buffer here would count it twice.
    const double sr = std::max (device->getCurrentSampleRate(), 1.0);
    const int samples = device->getInputLatencyInSamples() + device->getOutputLatencyInSamples()
                      + road.rigLatencySamples();
    return samples * 1000.0 / sr;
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
    const auto at = millisecondsNow();
    if (countdownActive && elapsedSince (countdownDeadline, at) >= 0)
    {
        countdownActive = false;
        road.setTemporaryMute (false);
        notify();
    }
    if (countdownActive)
        notify();

    if (signatureOf (deviceManager.getCurrentAudioDevice()) != lastSeenSignature)
        evaluate();
    else if (lost.load())
        tryReconnect();
    else
        lookForInterface();

    if (dropouts.isSampleDue (at))
        sampleDropouts (at);
}

void AudioSession::sampleDropouts (std::uint32_t at)
{
    auto* device = runningDevice();
    dropouts.record (at, device != nullptr ? device->getXRunCount() : -1);
    // Only a JACK client can tell a hole the graph made on its own; an ALSA stream's underruns are its own lateness.
    auto* jack = dynamic_cast<JackDevice*> (device);
    graphDropouts.record (at, device == nullptr ? -1 : jack != nullptr ? jack->graphHoleCount() : 0);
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
        const auto confirmed = readConfirmedSignature();
        const bool unconfirmedDevice = confirmed.isNotEmpty() && confirmed != signatureOf (device);
        const bool playersSwitch = ! lost.load() && isPlayersSwitch (signatureOf (device));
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
