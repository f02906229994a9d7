/*
 * Runs an AudioSession on fake audio devices and checks what it leaves in the device manager, the
 * settings and the road's flags for muting, cutting and ringing out. The usual path is to open a
 * device, start the session so that it judges what is open, confirm as the setup screen does, then
 * change the world by unplugging, stopping a server or switching. Reactions that come through the
 * message loop are awaited with pumpFor and pumpUntil, while AudioSessionProbe forces a tick or
 * moves a time stamp where waiting would be slow or inexact. Each test builds its own harness, so
 * no state passes from one to the next.
 */
#include "platform/MonotonicClock.h"
#include "services/audio/session/DeviceSignature.h"
#include "services/audio/session/FirstStartDevice.h"
#include "tests/services/audio/session/AudioSessionProbe.h"
#include "tests/services/audio/session/SessionHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using testcat::pumpFor;
using testcat::pumpUntil;
using testing_support::FakeAudioWorld;
using testing_support::SessionHarness;
namespace keys = services::settingKeys;

/** The world of a second device type beside the harness's, listing one interface. */
FakeAudioWorld worldOfOne (const char* typeName, const char* interface)
{
    // The one name goes into both lists, so the interface is offered as an output and an input of
    // the same device, a matched pair.
    FakeAudioWorld world;
    world.typeName = typeName;
    world.outputs = world.inputs = { interface };
    return world;
}

// With no confirmed interface the session asks for the setup screen and holds the output cut, but
// never reports a loss. Confirming must then write the setup that is open, so the test opens one
// that differs from the first input, the first output pair and 48 kHz.
TEST (AudioSession, FirstRunAsksForConfirmationAndConfirmingWritesTheSevenKeys)
{
    SessionHarness h;
    h.openSaved ("Desk");
    // Input 1 and output pair 1 are counted from zero: the second input and the third and fourth
    // outputs. A session that wrote default indexes of 0 would fail the checks on the saved
    // channels below.
    h.devices.setAudioDeviceSetup (h.setupFor ("Desk", 1, 1, 44100.0, 256), true);
    h.startSession();

    EXPECT_TRUE (h.session->isSetupRequested());
    EXPECT_FALSE (h.session->isLost());
    EXPECT_TRUE (h.road.outputCut);

    // With nothing confirmed, no interface change is ever a loss.
    h.devices.setAudioDeviceSetup (h.setupFor ("Spare"), false);
    // The manager announces a change through the message loop, so the loop has to run before the
    // absence of a loss means anything.
    pumpFor (50);
    EXPECT_FALSE (h.session->isLost());
    EXPECT_FALSE (h.road.inputMute);
    // Confirming records the device that is open at that moment, so Desk has to be open again with
    // the same channels, rate and buffer before the confirmation.
    h.devices.setAudioDeviceSetup (h.setupFor ("Desk", 1, 1, 44100.0, 256), false);

    h.confirmOnSetupScreen();
    EXPECT_EQ (h.settings.getValue (keys::audioConfirmed), h.signatureOf ("Desk"));
    EXPECT_EQ (h.settings.getValue (keys::audioOut), "Desk");
    EXPECT_EQ (h.settings.getValue (keys::audioIn), "Desk");
    EXPECT_EQ (h.settings.getDoubleValue (keys::audioRate), 44100.0);
    EXPECT_EQ (h.settings.getIntValue (keys::audioBuffer), 256);
    // The fallback of -1 tells a missing key from a stored index, since 0 is itself a valid input
    // and a valid output pair.
    EXPECT_EQ (h.settings.getIntValue (keys::audioInputChannel, -1), 1);
    EXPECT_EQ (h.settings.getIntValue (keys::audioOutputPair, -1), 1);
    EXPECT_EQ (h.session->getConfirmedName(), "Desk");
    EXPECT_EQ (h.session->interfaceChoices().selectedOutputPair(), 1);
}

// The session narrows the inputs to one at its start and when an input is chosen, but leaves a
// wider selection alone when it was made elsewhere later. The channel masks carry one bit for each
// input: 0b11 is both, 0b1 the first, 0b10 the second.
TEST (AudioSession, TheGuitarInputIsTheOnlyOneOpen)
{
    SessionHarness h;
    const auto activeInputs = [&h] { return h.devices.getCurrentAudioDevice()->getActiveInputChannels().toInteger(); };
    // A first start: the holder opens the interface with its default channels, both inputs.
    h.openSaved ("Desk");
    ASSERT_EQ (activeInputs(), 0b11);
    h.startSession();
    EXPECT_EQ (activeInputs(), 0b1) << "the first, which the setup screen shows as the guitar's";

    // Both opened later on the player's word (the holder's own dialog, a JACK patchbay) stay so.
    auto bothInputs = h.setupFor ("Desk");
    bothInputs.inputChannels.setRange (0, 2, true);
    h.devices.setAudioDeviceSetup (bothInputs, true);
    // Long enough for the manager's notification and the session's timer to have acted, had either
    // been going to close the second input again.
    pumpFor (300);
    EXPECT_EQ (activeInputs(), 0b11);

    // Choosing the input already shown while both are open makes it the only one.
    h.session->interfaceChoices().chooseInput (0);
    EXPECT_EQ (activeInputs(), 0b1);

    h.session->interfaceChoices().chooseInput (1);
    EXPECT_EQ (activeInputs(), 0b10);
    h.confirmOnSetupScreen();
    EXPECT_EQ (h.settings.getIntValue (keys::audioInputChannel, -1), 1);
    // Counts saves from after the confirmation, so that the three calls below, one for the input
    // already open alone and two outside the range, show up as a save if one of them reopens the
    // device.
    const int saves = h.deviceStateSaves;
    h.session->interfaceChoices().chooseInput (1);
    h.session->interfaceChoices().chooseInput (2); // no such input
    h.session->interfaceChoices().chooseInput (-1);
    EXPECT_EQ (activeInputs(), 0b10);
    EXPECT_EQ (h.deviceStateSaves, saves) << "nothing reopened";
}

// Runs the loss once for each pairing of the signal-loss setting and what remains to play. Ringing
// out needs both the "ring" setting and a device still running; in the other cases the output is
// cut. The input is muted in all of them, and the saved confirmation must survive the loss.
TEST (AudioSession, LosingTheConfirmedInterfaceRingsOutOrCuts)
{
    struct Case
    {
        const char* signalLoss;
        bool fallbackDevice; // JUCE opens another interface in place of the lost one
        bool ringing;
    };
    // A tail rings out only where a device still plays: with none left, the output is cut at once.
    const Case cases[] = {
        { "ring", false, false },
        { "ring", true, true },
        { "cut", false, false },
        { "cut", true, false },
        { "anything else", false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.signalLoss) + (c.fallbackDevice ? ", fallback" : ", no device"));
        SessionHarness h;
        // Index 1 is Spare in the harness's world, so Spare is what opens by default once Desk is
        // gone.
        h.world.defaultOutput = h.world.defaultInput = 1;
        h.openSaved ("Desk");
        h.startSession();
        h.confirmOnSetupScreen();
        h.settings.setValue (keys::signalLoss, c.signalLoss);
        // With Spare gone before the loss, unplugging Desk leaves nothing to fall back to and the
        // current device name becomes empty.
        if (! c.fallbackDevice)
            h.unplug ("Spare");
        const int before = h.notifications;

        h.unplug ("Desk");
        // The loss is noticed through the message loop rather than inside unplug, so the flags
        // below are read only once the session reports it.
        ASSERT_TRUE (pumpUntil ([&] { return h.session->isLost(); }));

        EXPECT_EQ (h.currentName(), c.fallbackDevice ? "Spare" : "");
        EXPECT_TRUE (h.road.inputMute);
        EXPECT_EQ (h.road.letRingArmed.load(), c.ringing);
        EXPECT_EQ (h.road.letRingRestart.load(), c.ringing);
        EXPECT_EQ (h.road.outputCut.load(), ! c.ringing);
        EXPECT_TRUE (h.session->isSetupRequested());
        EXPECT_GT (h.notifications, before);
        // The confirmation has to stay as it was, because it is what tells the session which
        // interface to take back later.
        EXPECT_EQ (h.settings.getValue (keys::audioConfirmed), h.signatureOf ("Desk"));
    }
}

// Two ways of going away must end alike: a card that vanishes from the lists, and a server whose
// dead device the manager still holds. Reconnection restores the device and lifts the input mute,
// yet leaves the output cut until the player confirms again.
TEST (AudioSession, ReconnectionReopensTheSavedSetupAndKeepsTheCut)
{
    struct Case
    {
        const char* name;
        // Pointers to the harness's methods let one body run both stories; each is called with the
        // interface's name.
        void (SessionHarness::*away) (const juce::String&);
        void (SessionHarness::*back) (const juce::String&);
    };
    const Case cases[] = {
        { "a card unplugged and plugged back", &SessionHarness::unplug, &SessionHarness::plugIn },
        { "a sound server stopped and started, its dead device still held", &SessionHarness::serverStops,
          &SessionHarness::serverStarts },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SessionHarness h;
        h.openSaved ("Desk");
        h.startSession();
        // Every value here differs from what a plain opening gives, so a reconnection that
        // reopened Desk with defaults instead of the saved setup would fail on rate, buffer or
        // channels.
        services::AudioSessionProbe { *h.session }.apply (h.setupFor ("Desk", 1, 1, 44100.0, 64), false);
        h.confirmOnSetupScreen();
        h.settings.setValue (keys::signalLoss, "cut");

        (h.*c.away) ("Desk");
        ASSERT_TRUE (pumpUntil ([&] { return h.session->isLost(); }));
        ASSERT_TRUE (h.road.outputCut);
        // Longer than the 1500 ms between attempts, so that at least one attempt falls due while
        // the interface is still away.
        pumpFor (1600); // attempts while it is away change nothing
        ASSERT_TRUE (h.session->isLost());

        (h.*c.back) ("Desk");
        // The next attempt may be up to 1500 ms off, so the limit leaves room for more than one
        // before the test gives up.
        ASSERT_TRUE (pumpUntil ([&] { return ! h.session->isLost(); }, 4000));

        auto* device = h.devices.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_TRUE (device->isOpen() && device->isPlaying());
        EXPECT_EQ (device->getName(), "Desk");
        EXPECT_EQ (device->getCurrentSampleRate(), 44100.0);
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), 64);
        // Input index 1 is bit 1, hence 0b10. Output pair 1 covers channels 2 and 3, hence 0b1100.
        EXPECT_EQ (device->getActiveInputChannels().toInteger(), 0b10);
        EXPECT_EQ (device->getActiveOutputChannels().toInteger(), 0b1100);
        EXPECT_FALSE (h.road.inputMute);
        EXPECT_TRUE (h.road.outputCut) << "only the setup screen's confirmation ends the cut";
        EXPECT_TRUE (h.session->isSetupRequested());
        EXPECT_TRUE (h.session->isBackAwaitingPlay()) << "the screen says the interface is back";

        h.confirmOnSetupScreen();
        EXPECT_FALSE (h.session->isBackAwaitingPlay());
        EXPECT_FALSE (h.road.outputCut);
        EXPECT_FALSE (h.session->isSetupRequested());
    }
}

// A matching name is not enough to end a loss: the reopened device must carry the confirmed
// signature, which covers the channels too. Ticks are forced and the last attempt's time cleared,
// so each step below is exactly one attempt that is due.
TEST (AudioSession, ADeviceReopenedHalfWhileItsServerComesUpIsTakenBackWholeAtTheNextAttempt)
{
    SessionHarness h;
    h.openSaved ("Desk");
    h.startSession();
    h.confirmOnSetupScreen();
    const auto confirmed = h.signatureOf ("Desk");
    ASSERT_EQ (services::DeviceSignature::of (h.devices.getCurrentAudioDevice()).text(), confirmed);
    services::AudioSessionProbe probe { *h.session };

    h.serverStops ("Desk");
    services::AudioSessionProbe { *h.session }.tick();
    ASSERT_TRUE (h.session->isLost());

    // The server is listed again while its capture does not answer yet: the device made now has no inputs, and
    // plays without them. That is not the confirmed interface.
    h.world.inputChannels["Desk"] = {};
    h.serverStarts ("Desk");
    // The tick that noticed the loss may already have made an attempt, and without this the next
    // one would be held back by the interval between attempts.
    probe.forgetLastReconnect();
    services::AudioSessionProbe { *h.session }.tick();
    ASSERT_EQ (h.currentName(), "Desk");
    ASSERT_TRUE (h.devices.getCurrentAudioDevice()->isPlaying());
    EXPECT_TRUE (h.session->isLost());
    // The manager does hold a playing Desk here, but the session hands out no running device while
    // it counts the confirmed one as lost.
    EXPECT_EQ (h.session->runningDevice(), nullptr);

    // The whole interface answers: the next attempt's tick takes it back.
    h.world.inputChannels.erase ("Desk");
    // With its entry erased, Desk has the world's usual inputs again. An empty entry, as set
    // above, means a device without inputs.
    probe.forgetLastReconnect();
    services::AudioSessionProbe { *h.session }.tick();
    EXPECT_FALSE (h.session->isLost());
    ASSERT_NE (h.session->runningDevice(), nullptr);
    EXPECT_EQ (services::DeviceSignature::of (h.session->runningDevice()).text(), confirmed);
    EXPECT_TRUE (h.session->runningDevice()->isPlaying());
    EXPECT_EQ (h.session->runningDevice()->getActiveInputChannels().toInteger(), 0b1);
    EXPECT_FALSE (h.road.inputMute);
}

// After a first confirmation, a choice made while the setup screen is up is played at once but
// stays provisional: neither the confirmed name, the settings nor the saved device state move
// until the next confirmation, which then saves exactly once.
TEST (AudioSession, AnInterfaceChosenOnTheSetupScreenIsConfirmedAndSavedOnlyByPlay)
{
    SessionHarness h;
    h.openSaved ("Desk");
    h.startSession();
    h.confirmOnSetupScreen();
    h.session->requestSetup();
    // Taken after the first confirmation and its own save, so a difference below can only come
    // from the new choice or from confirming it.
    const int savesBefore = h.deviceStateSaves;

    const auto& choices = h.session->interfaceChoices().list();
    // The entry is looked up by name and its distance from the start used as the index, so the
    // test does not depend on where Spare stands in the list.
    const auto spare = std::find_if (choices.begin(), choices.end(), [] (const auto& c) { return c.outputName == "Spare"; });
    ASSERT_NE (spare, choices.end());
    h.session->interfaceChoices().choose ((int) (spare - choices.begin()), [] (const juce::StringArray&) { return 0; });
    h.session->interfaceChoices().chooseInput (1);
    pumpFor (300);
    // A forced tick gives the session a further chance to take the unconfirmed Spare for a
    // fallback and report Desk as lost, which it must not do.
    services::AudioSessionProbe { *h.session }.tick();

    // Played, and held as the interface to keep (no loss), but what a quit now would leave is the last confirmed.
    EXPECT_EQ (h.currentName(), "Spare");
    EXPECT_NE (h.session->runningDevice(), nullptr);
    EXPECT_FALSE (h.session->isLost());
    EXPECT_FALSE (h.road.inputMute);
    EXPECT_EQ (h.session->getConfirmedName(), "Desk");
    EXPECT_EQ (h.settings.getValue (keys::audioConfirmed), h.signatureOf ("Desk"));
    EXPECT_EQ (h.settings.getValue (keys::audioOut), "Desk");
    EXPECT_EQ (h.deviceStateSaves, savesBefore);

    h.confirmOnSetupScreen();
    EXPECT_EQ (h.session->getConfirmedName(), "Spare");
    EXPECT_EQ (h.settings.getValue (keys::audioConfirmed), h.signatureOf ("Spare"));
    EXPECT_EQ (h.settings.getIntValue (keys::audioInputChannel), 1);
    EXPECT_EQ (h.deviceStateSaves, savesBefore + 1);
}

// The confirmed settings outrank the holder's saved state at start. If the confirmed interface is
// not there, nothing may open, since a substitute would play through a setup that the player never
// accepted.
TEST (AudioSession, AStartOpensTheInterfaceConfirmedLastOrNothingInItsPlace)
{
    struct Case
    {
        const char* name;
        bool confirmedAway;
    };
    for (const auto& c : { Case { "the confirmed interface there", false }, Case { "the confirmed interface away", true } })
    {
        SCOPED_TRACE (c.name);
        // Another type, whose default JUCE would fall back to.
        auto other = worldOfOne ("Other", "Elsewhere");
        SessionHarness h;
        h.devices.addAudioDeviceType (std::make_unique<testing_support::FakeDeviceType> (other));
        h.openSaved ("Desk");
        h.startSession();
        services::AudioSessionProbe { *h.session }.apply (h.setupFor ("Desk", 1, 1, 44100.0, 64), false);
        h.confirmOnSetupScreen();
        // The session goes before the device is closed, so that it cannot take this close for a
        // loss.
        h.session.reset();
        h.devices.closeAudioDevice();

        // The holder saved at quit a choice the player never played.
        juce::XmlElement saved ("DEVICESETUP");
        saved.setAttribute ("deviceType", "Other");
        saved.setAttribute ("audioOutputDeviceName", "Elsewhere");
        saved.setAttribute ("audioInputDeviceName", "Elsewhere");
        if (c.confirmedAway)
            h.serverStops ("Desk");
        // The state passed in names Elsewhere, while the settings still name Desk from the
        // confirmation above; the setup that results has to follow the settings.
        const auto setup = services::startSetup (&saved, h.settings);
        // The fourth argument lets JUCE select a default device on failure. It is true only when
        // there is no setup to open, so a confirmed interface that is away leaves the manager
        // without a device.
        h.devices.initialise (2, 2, setup.get(), setup == nullptr, {}, nullptr);

        EXPECT_EQ (h.devices.getCurrentAudioDeviceType(), h.world.typeName);
        if (c.confirmedAway)
        {
            EXPECT_EQ (h.devices.getCurrentAudioDevice(), nullptr) << "another interface opened in its place";
            continue;
        }
        auto* device = h.devices.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getName(), "Desk");
        EXPECT_EQ (device->getCurrentSampleRate(), 44100.0);
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), 64);
        EXPECT_EQ (device->getActiveInputChannels().toInteger(), 0b10);
        EXPECT_EQ (device->getActiveOutputChannels().toInteger(), 0b1100);
    }
}

// Separates the values preferred at a first start from those confirmed earlier. The list offers 48
// kHz in three of the cases, so the later starts at 44.1 and 96 kHz show that the preference does
// not override a confirmed rate.
TEST (AudioSession, AFirstStartRunsAt48kHzAnd128SamplesWhereOfferedAndALaterStartAtItsConfirmedSetup)
{
    struct Case
    {
        const char* name;
        juce::Array<double> offered;
        double confirmedEarlier; // 0: a first start
        double expected;
        int expectedBuffer;
    };
    // The device's own default buffer is 512, as ALSA's through a sound server, and it offers 512 too.
    for (const auto& c : { Case { "first start, 48 kHz offered", { 44100.0, 48000.0, 96000.0 }, 0.0, 48000.0, 128 },
                           Case { "first start, no 48 kHz: JUCE's choice", { 44100.0, 96000.0 }, 0.0, 44100.0, 128 },
                           Case { "later start confirmed at 44.1 kHz", { 44100.0, 48000.0, 96000.0 }, 44100.0, 44100.0, 256 },
                           Case { "later start confirmed at 96 kHz", { 44100.0, 48000.0, 96000.0 }, 96000.0, 96000.0, 256 } })
    {
        SCOPED_TRACE (c.name);
        FakeAudioWorld world;
        world.sampleRates = c.offered;
        // The preferred 128, the confirmed 256 and the default 512 are all on offer, so the size
        // that opens tells which rule chose it.
        world.bufferSizes = { 64, 128, 256, 512 };
        world.defaultBufferSize = 512;
        SessionHarness h (world);
        // Plays an earlier run through to its confirmation, which leaves the settings behind, then
        // removes the session and closes the device so that the start below finds nothing open.
        if (c.confirmedEarlier > 0.0)
        {
            h.openSaved ("Desk");
            h.startSession();
            services::AudioSessionProbe { *h.session }.apply (h.setupFor ("Desk", 0, 0, c.confirmedEarlier, 256), false);
            h.confirmOnSetupScreen();
            h.session.reset();
            h.devices.closeAudioDevice();
        }

        const auto setup = services::startSetup (nullptr, h.settings);
        services::openStartDevice (h.devices, 2, 2, setup.get());
        h.startSession();
        h.confirmOnSetupScreen();

        ASSERT_EQ (h.currentName(), "Desk") << "the first start's interface was not kept";
        EXPECT_EQ (h.devices.getCurrentAudioDevice()->getCurrentSampleRate(), c.expected);
        EXPECT_EQ (h.devices.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), c.expectedBuffer);
        // Confirming writes what the device really runs at, so reading the settings back also
        // catches a session that changed the rate between the opening and the confirmation.
        EXPECT_EQ (h.settings.getDoubleValue (keys::audioRate), c.expected) << "Play confirmed another rate";
        EXPECT_EQ (h.settings.getIntValue (keys::audioBuffer), c.expectedBuffer) << "Play confirmed another buffer size";
    }
}

// A session may exist before its device does. Until start has run the opening passed to it, an
// empty manager is neither a loss nor a reason to open something; after that, the session judges
// the result at once.
TEST (AudioSession, MadeBeforeTheStartOpensItsDeviceItJudgesOnlyWhatTheStartOpened)
{
    struct Case
    {
        const char* name;
        bool confirmedEarlier; // at 44.1 kHz, with the second input and the second output pair
        bool confirmedAway;    // not listed as the program starts
    };
    for (const auto& c : { Case { "a first start", false, false }, Case { "the confirmed interface there", true, false },
                           Case { "the confirmed interface away", true, true } })
    {
        SCOPED_TRACE (c.name);
        SessionHarness h;
        if (c.confirmedEarlier)
        {
            h.openSaved ("Desk");
            h.startSession();
            services::AudioSessionProbe { *h.session }.apply (h.setupFor ("Desk", 1, 1, 44100.0, 256), false);
            h.confirmOnSetupScreen();
            h.session.reset();
            // The road outlives the session, and the confirmation above ended its cut, so the
            // silence of a fresh program start has to be put back by hand.
            h.road.outputCut = true; // the next start's processor, silent until Play
        }
        h.devices.closeAudioDevice(); // as the holder leaves it: nothing open
        if (c.confirmedAway)
            h.unplug ("Desk");

        h.makeSessionOpeningLater();
        pumpFor (700); // the manager's word of the close, and two of the session's looks were it looking already
        EXPECT_EQ (h.currentName(), "") << "the session opened an interface before the start did";
        EXPECT_FALSE (h.session->isLost()) << "the interface the start is about to open counted as lost";

        const auto setup = services::startSetup (nullptr, h.settings);
        const int notificationsBefore = h.notifications;
        // The opening is handed over as a callable, so the session decides when it runs and looks
        // at the device only afterwards. The checks follow without pumping the loop, so the
        // verdict must be in place when start returns.
        h.session->start ([&] { services::openStartDevice (h.devices, 2, 2, setup.get()); });

        EXPECT_EQ (h.session->isLost(), c.confirmedAway);
        EXPECT_FALSE (h.session->isBackAwaitingPlay()) << "the start's interface taken for one back after a loss";
        EXPECT_TRUE (h.session->isSetupRequested());
        EXPECT_TRUE (h.road.outputCut) << "silent until Play";
        EXPECT_GT (h.notifications, notificationsBefore) << "the setup screen was not told";
        if (c.confirmedAway)
        {
            EXPECT_EQ (h.currentName(), "") << "another interface opened in the confirmed one's place";
            continue;
        }
        ASSERT_NE (h.session->runningDevice(), nullptr);
        auto& device = *h.devices.getCurrentAudioDevice();
        EXPECT_EQ (device.getName(), "Desk");
        // A first start gets the preferred 48 kHz and the first input, 0b1. A later one gets the
        // confirmed 44.1 kHz and the second input, 0b10.
        EXPECT_EQ (device.getCurrentSampleRate(), c.confirmedEarlier ? 44100.0 : 48000.0);
        EXPECT_EQ (device.getActiveInputChannels().toInteger(), c.confirmedEarlier ? 0b10 : 0b1);
        EXPECT_EQ (h.session->interfaceChoices().current(), 0);
    }
}

// With nothing confirmed and nothing listed, the session keeps looking for an interface by itself,
// in the current type and in the others. What it finds is opened with one input but stays silent
// until Play.
TEST (AudioSession, AnInterfaceThatAppearsWhileTheSetupScreenWaitsIsFoundAndPlayed)
{
    struct Case
    {
        const char* name;
        bool otherTypeFirst; // the start chose another type, which lists nothing, as none listed anything then
    };
    for (const auto& c : { Case { "the current type", false }, Case { "another type than the current one", true } })
    {
        SCOPED_TRACE (c.name);
        FakeAudioWorld world;
        world.outputs.clear();
        world.inputs.clear();
        FakeAudioWorld empty;
        empty.typeName = "Empty";
        empty.outputs.clear();
        empty.inputs.clear();
        SessionHarness h (world);
        h.devices.initialise (2, 2, nullptr, true); // as the holder does: nothing to open yet
        if (c.otherTypeFirst)
        {
            h.devices.addAudioDeviceType (std::make_unique<testing_support::FakeDeviceType> (empty));
            // Makes the type that lists nothing the current one, so Desk can be found only by
            // looking beyond the current type.
            h.devices.setCurrentAudioDeviceType ("Empty", true);
        }
        h.startSession();
        pumpFor (300);
        ASSERT_EQ (h.session->runningDevice(), nullptr);

        h.serverStarts ("Desk"); // listed at the next scan, with no word to the manager
        // A new device sends no notification here, so only the session's own periodic look can
        // find it; 3000 ms covers two looks 1500 ms apart.
        ASSERT_TRUE (pumpUntil ([&] { return h.session->runningDevice() != nullptr; }, 3000)) << "within two looks";
        EXPECT_EQ (h.currentName(), "Desk");
        EXPECT_EQ (h.devices.getCurrentAudioDevice()->getActiveInputChannels().toInteger(), 0b1);
        EXPECT_EQ (h.session->interfaceChoices().current(), 0);
        EXPECT_TRUE (h.road.outputCut) << "silent until Play";

        h.session->acceptCurrentSetup(); // Play
        EXPECT_EQ (h.session->getConfirmedName(), "Desk");
        EXPECT_FALSE (h.session->isLost());
        h.devices.closeAudioDevice();
    }
}

// Searching the other types must not take the player off JACK while its server restarts: Elsewhere
// is available throughout, yet the type stays JACK with nothing running until the server returns.
TEST (AudioSession, BeforePlayAJackServerThatRestartsIsWaitedForNotLeftForAnotherTypesInterface)
{
    auto other = worldOfOne ("Other", "Elsewhere");
    SessionHarness h (worldOfOne ("JACK", "Desk")); // the server's one interface
    h.devices.addAudioDeviceType (std::make_unique<testing_support::FakeDeviceType> (other));
    h.openSaved ("Desk");
    h.startSession();
    ASSERT_NE (h.session->runningDevice(), nullptr);
    services::AudioSessionProbe probe { *h.session };
    // One call is one look that is due: the time of the last attempt is cleared first, as a bare
    // tick would be held back by the interval.
    const auto look = [&] {
        probe.forgetLastReconnect();
        services::AudioSessionProbe { *h.session }.tick();
    };

    h.serverStops ("Desk");
    // Several looks in a row, because a switch to the other type could come after a first failed
    // attempt rather than with it.
    for (int tick = 0; tick < 3; ++tick)
        look();
    EXPECT_EQ (h.devices.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (h.session->runningDevice(), nullptr) << h.currentName();

    h.serverStarts ("Desk");
    look();
    EXPECT_EQ (h.currentName(), "Desk");
    EXPECT_NE (h.session->runningDevice(), nullptr);
}

// A device made without inputs is kept while nothing better can be had, then replaced once its
// capture answers. Whether it was replaced is read from the device pointer: the same address means
// that the manager still holds the same object.
TEST (AudioSession, BeforePlayAnInterfaceOpenedBeforeItsCaptureAnsweredIsMadeAgainWithItOnceItDoes)
{
    struct Case
    {
        const char* name;
        bool captureListed; // the capture is listed by name while its channels do not answer yet
    };
    for (const auto& c : { Case { "capture not listed yet", false }, Case { "capture listed, its channels not yet", true } })
    {
        SCOPED_TRACE (c.name);
        SessionHarness h (worldOfOne ("JACK", "Desk"));
        h.openSaved ("Desk");
        h.startSession();
        services::AudioSessionProbe probe { *h.session };
        const auto look = [&] {
            probe.forgetLastReconnect();
            services::AudioSessionProbe { *h.session }.tick();
        };
        h.serverStops ("Desk");
        look();

        // The server is back with the interface's playback and without its capture: the device made now has no
        // inputs, and it is the one to play until the capture answers. It is not made again at every tick, only
        // once the 1.5 s between attempts have passed, and never while its capture is not even listed.
        h.world.outputs.add ("Desk");
        if (c.captureListed)
            h.world.inputs.add ("Desk");
        h.world.inputChannels["Desk"] = {};
        look();
        auto* early = h.devices.getCurrentAudioDevice();
        ASSERT_NE (early, nullptr);
        ASSERT_TRUE (early->getInputChannelNames().isEmpty());
        // A tick without clearing the last attempt's time: the interval has not passed, so the
        // device must be left alone even where its capture is listed.
        services::AudioSessionProbe { *h.session }.tick();
        EXPECT_EQ (h.devices.getCurrentAudioDevice(), early);
        // Only the unlisted case can be checked with a look that is due. Where the capture is
        // listed by name, such a look may make the device again, and the pointer would then prove
        // nothing.
        if (! c.captureListed)
        {
            look();
            EXPECT_EQ (h.devices.getCurrentAudioDevice(), early);
        }

        // In one of the two cases the name is already in the list, and a plain add would list the
        // same capture twice.
        h.world.inputs.addIfNotAlreadyThere ("Desk");
        h.world.inputChannels.erase ("Desk");
        look();
        auto* device = h.session->runningDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (services::DeviceSignature::of (device).text(), h.signatureOf ("Desk"));
        EXPECT_EQ (device->getActiveInputChannels().toInteger(), 0b1);
        EXPECT_TRUE (device->isPlaying());
        EXPECT_TRUE (h.session->isSetupRequested());
        EXPECT_TRUE (h.road.outputCut) << "silent until Play";
    }
}

// While another type is current, the list holds the JACK interface beside that type's own, marked
// with the type to switch to. Choosing it changes the manager's type as well as its device, and
// the list then narrows to what JACK has.
TEST (AudioSession, AJackServerIsOfferedBesideAnotherTypeAndChosenLikeAnyInterface)
{
    auto jack = worldOfOne ("JACK", "system");
    SessionHarness h;
    h.devices.addAudioDeviceType (std::make_unique<testing_support::FakeDeviceType> (jack));
    h.openSaved ("Desk");
    h.startSession();
    h.confirmOnSetupScreen();
    h.session->requestSetup();
    h.session->searchAgain();

    const auto& choices = h.session->interfaceChoices().list();
    // The three are system from JACK, then Desk and Spare from the harness's own type. As the JACK
    // entry comes first, the open Desk is at index 1, not 0.
    ASSERT_EQ (choices.size(), 3u);
    EXPECT_EQ (choices[0].outputName, "system");
    EXPECT_EQ (choices[0].otherType, "JACK");
    EXPECT_EQ (choices[1].outputName, "Desk");
    EXPECT_EQ (h.session->interfaceChoices().current(), 1);

    h.session->interfaceChoices().choose (0, [] (const juce::StringArray&) { return 0; });
    EXPECT_EQ (h.devices.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (h.currentName(), "system");
    EXPECT_NE (h.session->runningDevice(), nullptr);
    EXPECT_FALSE (h.session->isLost());
    EXPECT_EQ (h.session->interfaceChoices().list().size(), 1u) << "on JACK, its own interfaces";
    EXPECT_EQ (h.session->interfaceChoices().current(), 0);
    EXPECT_EQ (h.session->getConfirmedName(), "Desk") << "until Play";
    h.confirmOnSetupScreen();
    // The signature begins with the type and the device name, separated by bars, so the
    // confirmation also records which type to return to.
    EXPECT_TRUE (h.settings.getValue (keys::audioConfirmed).startsWith ("JACK|system|"));
}

// Counts openings of a busy device, each of which fails, to measure how often the session tries.
// The count goes up by one for a burst of calls, by one more after 1500 ms, and by one again for
// an opening that itself lasts that long.
TEST (AudioSession, ReconnectionIsTriedAtMostEvery1500Ms)
{
    SessionHarness h;
    h.openSaved ("Desk");
    h.startSession();
    h.confirmOnSetupScreen();
    h.unplug ("Desk");
    ASSERT_TRUE (pumpUntil ([&] { return h.session->isLost(); }));

    // Back, but taken by another program: every attempt fails, so each one shows in the count.
    h.world.busy.add ("Desk");
    h.plugIn ("Desk");
    services::AudioSessionProbe probe { *h.session };
    probe.forgetLastReconnect();
    const int before = h.world.openAttempts["Desk"];
    services::AudioSessionProbe { *h.session }.tryReconnect();
    services::AudioSessionProbe { *h.session }.tryReconnect();
    services::AudioSessionProbe { *h.session }.tick();
    // Two direct attempts and a tick follow each other at once. The first is due because its time
    // stamp was cleared; it sets a new one, and the other two come too early.
    EXPECT_EQ (h.world.openAttempts["Desk"], before + 1);

    // Moves the stamp back by exactly the interval, so the next attempt is due without waiting, at
    // the very edge of the rule.
    probe.ageLastReconnect (1500);
    services::AudioSessionProbe { *h.session }.tryReconnect();
    EXPECT_EQ (h.world.openAttempts["Desk"], before + 2);
    EXPECT_TRUE (h.session->isLost());

    // An open that outlasts the interval (an ALSA stream awaits its first cycle for up to 5 s) and fails: the next
    // try is timed from its end. Timed from its start, the evaluation after the open found the next try due at once
    // and made it from within the first, and so on while the opens failed, never handing the message thread back.
    int slowOpens = 0;
    h.world.whileOpening = [&] {
        // Bounded, so that the fault ends: each of the first few opens lasts the whole interval.
        if (++slowOpens <= 3)
            probe.ageLastReconnect (1500);
    };
    // Makes the outer attempt due. While it opens, the hook above moves the stamp back by another
    // 1500 ms, which is how an opening that took the whole interval looks to the session.
    probe.ageLastReconnect (1500);
    probe.tryReconnect();
    EXPECT_EQ (h.world.openAttempts["Desk"], before + 3) << "tried again from within the try";
    EXPECT_TRUE (h.session->isLost());
}

// The name that opened differs from the confirmed one, so the session must report a loss at its
// very start and leave the settings alone. Adopting Spare here would make the player's own
// interface forgotten after one busy start.
TEST (AudioSession, FallbackDeviceIsNeverTakenForThePlayersChoice)
{
    // The saved interface is listed but busy at start: JUCE opens the default one instead.
    FakeAudioWorld world;
    world.defaultOutput = world.defaultInput = 1;
    world.busy.add ("Desk");
    SessionHarness h (world);
    // Written by hand as an earlier run's confirmation would have left them, since Desk cannot be
    // opened here and so cannot be confirmed in the ordinary way.
    h.settings.setValue (keys::audioConfirmed, h.signatureOf ("Desk"));
    h.settings.setValue (keys::audioOut, "Desk");
    h.openSaved ("Desk");
    ASSERT_EQ (h.currentName(), "Spare");

    h.startSession();
    EXPECT_TRUE (h.session->isLost());
    EXPECT_TRUE (h.road.inputMute);
    EXPECT_EQ (h.settings.getValue (keys::audioConfirmed), h.signatureOf ("Desk"));
    EXPECT_EQ (h.session->getConfirmedName(), "Desk");
}

// The same switch to Spare is read in two ways, depending on whether the holder's dialog is up.
// With it, Spare is adopted and saved; without it, the switch counts as a loss and Desk is taken
// back.
TEST (AudioSession, SwitchWhileConfirmedIsPluggedIsAdoptedOnlyFromThePlayer)
{
    for (const bool playerChoosing : { false, true })
    {
        SCOPED_TRACE (playerChoosing ? "in the holder's dialog" : "nobody asked");
        SessionHarness h;
        h.openSaved ("Desk");
        h.startSession();
        h.confirmOnSetupScreen();
        h.session->setPlayerChoosing (playerChoosing);

        h.devices.setAudioDeviceSetup (h.setupFor ("Spare"), true);
        pumpFor (50);

        // A switch nobody asked for is a loss; the confirmed interface, still there, is reopened at once.
        const auto expected = playerChoosing ? "Spare" : "Desk";
        EXPECT_EQ (h.settings.getValue (keys::audioConfirmed), h.signatureOf (expected));
        EXPECT_EQ (h.currentName(), expected);
        EXPECT_FALSE (h.session->isLost());
        EXPECT_FALSE (h.road.inputMute);
        // Without the dialog, the loss and the return both happen within the pump above. What
        // remains of them is the armed ring-out, from the default signal-loss setting, and the
        // request for the setup screen.
        EXPECT_EQ (h.road.letRingArmed.load(), ! playerChoosing);
        EXPECT_EQ (h.session->isSetupRequested(), ! playerChoosing);
    }
}

// Outputs that have an input of the same name come first, in the order of the output list. The
// others follow, each joined to the default input: Card X and Card Y move ahead of Speakers and
// HDMI, which both get Mic.
TEST (AudioSession, UnpairedChoicesComeAfterPairedOnes)
{
    FakeAudioWorld world;
    world.outputs = { "Speakers", "Card X", "HDMI", "Card Y" };
    world.inputs = { "Mic", "Card X", "Card Y" };
    // Index 0 of the inputs is Mic, the partner expected for each output that has no input of its
    // own name.
    world.defaultInput = 0;
    SessionHarness h (world);
    h.openSaved ("Card X");
    h.startSession();

    struct Expected
    {
        const char* out;
        const char* in;
        bool same;
    };
    const Expected expected[] = { { "Card X", "Card X", true }, { "Card Y", "Card Y", true },
                                  { "Speakers", "Mic", false }, { "HDMI", "Mic", false } };
    ASSERT_EQ (h.session->interfaceChoices().list().size(), std::size (expected));
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (h.session->interfaceChoices().list()[i].outputName, expected[i].out);
        EXPECT_EQ (h.session->interfaceChoices().list()[i].inputName, expected[i].in);
        EXPECT_EQ (h.session->interfaceChoices().list()[i].sameDevice, expected[i].same);
    }
    EXPECT_EQ (h.session->interfaceChoices().current(), 0);

    // The output and the input have different names here, so the current entry must be found by
    // both: HDMI with Mic is the fourth, index 3.
    auto setup = h.setupFor ("HDMI");
    setup.inputDeviceName = "Mic";
    services::AudioSessionProbe { *h.session }.apply (setup, false);
    EXPECT_EQ (h.session->interfaceChoices().current(), 3);
}

// A pair index p stands for channels 2p and 2p+1. Pair 1 of four outputs is channels 2 and 3, or
// 0b1100; of three outputs only channel 2 exists, so 0b100 is open alone. Pair 2 of four would
// start at channel 4, so the choice changes nothing, and neither does -1.
TEST (AudioSession, AnOutputPairChosenIsTheOnlyOneOpenAndAnOddLastOutputPlaysAlone)
{
    struct Case
    {
        const char* name;
        int outputs;
        int pair;
        juce::int64 expected;
    };
    const Case cases[] = {
        { "the second pair of four", 4, 1, 0b1100 },
        { "the last of three, alone", 3, 1, 0b100 },
        { "a pair the interface lacks", 4, 2, 0b11 },
        { "none", 4, -1, 0b11 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeAudioWorld world;
        for (int i = 0; i < c.outputs; ++i)
            world.outputChannels["Desk"].add ("Out " + juce::String (i + 1));
        SessionHarness h (world);
        h.openSaved ("Desk");
        h.startSession();
        // Opens the first pair, 0b11, as a known starting point; the two choices that must be
        // ignored are recognised by this mask staying as it is.
        services::AudioSessionProbe { *h.session }.apply (h.setupFor ("Desk"), false);
        ASSERT_EQ (h.session->interfaceChoices().outputChannelCount(), c.outputs);

        h.session->interfaceChoices().chooseOutputPair (c.pair);
        EXPECT_EQ (h.devices.getCurrentAudioDevice()->getActiveOutputChannels().toInt64(), c.expected);
    }
}

// Where one device serves both directions, each entry is its own pair and nothing has to be
// matched by name. The entries keep the order of the device list, Zed before Alpha, rather than
// being sorted.
TEST (AudioSession, TypeWithoutSeparateInputsOffersEveryDeviceAsItsOwnPair)
{
    FakeAudioWorld world;
    world.separateInputsAndOutputs = false;
    world.outputs = world.inputs = { "Zed", "Alpha" };
    SessionHarness h (world);
    h.openSaved ("Zed");
    h.startSession();
    ASSERT_EQ (h.session->interfaceChoices().list().size(), 2u);
    EXPECT_EQ (h.session->interfaceChoices().list()[0].outputName, "Zed");
    EXPECT_EQ (h.session->interfaceChoices().list()[1].outputName, "Alpha");
    EXPECT_TRUE (h.session->interfaceChoices().list()[1].sameDevice);
    EXPECT_FALSE (services::AudioSessionProbe { *h.session }.confirmedStillPlugged());
}

// The request mutes and starts the countdown at once, but reopens the device only later. That the
// old rate still runs right after the call and that at least 60 ms pass before the new one appears
// show the delay; the mute outlasts the reopening and ends with the countdown.
TEST (AudioSession, RateAndBufferReopenLaterUnderTenSecondsOfMute)
{
    SessionHarness h;
    h.openSaved ("Desk");
    h.startSession();
    h.confirmOnSetupScreen();

    const auto asked = juce::Time::getMillisecondCounter();
    h.session->requestRateAndBuffer (44100.0, 64);
    const auto answered = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (h.road.temporaryMute);
    EXPECT_TRUE (h.session->countdown().isActive());
    EXPECT_EQ (h.session->countdown().pendingRate(), 44100.0);
    EXPECT_EQ (h.session->countdown().pendingBufferSize(), 64);
    // The session reads the counter between the two reads here, which may tick in between.
    services::AudioSessionProbe probe { *h.session };
    // Bounds the deadline between the two clock reads. With reads of 5000 and 5002 ms and the
    // session reading 5001, the deadline is 15001, and 10001 lies between 10000 and 10002.
    // Subtracting unsigned values keeps this right when the counter wraps.
    EXPECT_GE (probe.countdownDeadline() - asked, 10000u);
    EXPECT_LE (probe.countdownDeadline() - asked, 10000u + (answered - asked));
    EXPECT_EQ (h.devices.getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);

    ASSERT_TRUE (pumpUntil ([&] { return h.devices.getCurrentAudioDevice()->getCurrentSampleRate() == 44100.0; }));
    EXPECT_GE (juce::Time::getMillisecondCounter() - asked, 60u);
    EXPECT_EQ (h.devices.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 64);
    // The setup was confirmed before, so the new rate is written as soon as the device runs at it,
    // without waiting for another confirmation.
    EXPECT_EQ (h.settings.getDoubleValue (keys::audioRate), 44100.0);
    EXPECT_TRUE (h.road.temporaryMute) << "the reopening must not end the countdown's mute";

    services::AudioSessionProbe { *h.session }.tick();
    EXPECT_TRUE (h.road.temporaryMute);
    // Brings the deadline to the present, so that the next tick ends the countdown without the ten
    // seconds passing.
    probe.setCountdownDeadline (platform::millisecondsNow());
    services::AudioSessionProbe { *h.session }.tick();
    EXPECT_FALSE (h.session->countdown().isActive());
    EXPECT_FALSE (h.road.temporaryMute);
}

// Two muted changes in quick succession must share one scheduled unmute. Two would be harmful, as
// the later one could lift a mute that something else had set in the meantime.
TEST (AudioSession, TwoQuickAppliesUnmuteOnce150MsAfterTheFirst)
{
    SessionHarness h;
    h.openSaved ("Desk");
    h.startSession();
    h.confirmOnSetupScreen();
    const int savesAfterPlay = h.deviceStateSaves;

    const auto first = juce::Time::getMillisecondCounter();
    services::AudioSessionProbe { *h.session }.apply (h.setupFor ("Spare"), true);
    services::AudioSessionProbe { *h.session }.apply (h.setupFor ("Spare", 1), true);
    EXPECT_TRUE (h.road.temporaryMute);
    ASSERT_TRUE (pumpUntil ([&] { return ! h.road.temporaryMute; }));
    // Measured from the first of the two calls, as the single unmute is scheduled by it and not
    // moved by the second.
    EXPECT_GE (juce::Time::getMillisecondCounter() - first, 150u);

    // A second scheduled unmute would lift this one too.
    h.road.temporaryMute = true;
    // Longer than the 150 ms delay, so a second unmute scheduled by the second call would have
    // fired by now and cleared the flag set above.
    pumpFor (250);
    EXPECT_TRUE (h.road.temporaryMute);
    EXPECT_EQ (h.settings.getValue (keys::audioConfirmed), h.signatureOf ("Spare"));
    EXPECT_EQ (h.settings.getIntValue (keys::audioInputChannel), 1);
    EXPECT_EQ (h.deviceStateSaves, savesAfterPlay + 2) << "after Play, each setup is confirmed and saved at once";
}

// Both calls leave a step waiting in the message loop, a reopening and an unmute. Once the session
// is destroyed neither may run, as it would reach into an object that no longer exists.
TEST (AudioSession, DelayedStepsOfAGoneSessionDoNothing)
{
    SessionHarness h;
    h.openSaved ("Desk");
    h.startSession();
    h.session->requestRateAndBuffer (44100.0, 64);
    services::AudioSessionProbe { *h.session }.apply (h.setupFor ("Desk", 1), true);
    h.session.reset();
    // Outlasts both the delay before reopening and the 150 ms before unmuting, so a step that
    // still ran would have done so by now.
    pumpFor (250);
    EXPECT_EQ (h.devices.getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);
    // The mute stays on because the step that would have lifted it belonged to the destroyed
    // session.
    EXPECT_TRUE (h.road.temporaryMute);
}

// The history's minute and its wrap-safe arithmetic are tested on DropoutHistory itself.
TEST (AudioSession, DropoutsAreSampledOnceASecondAndRestartWithTheDevice)
{
    SessionHarness h;
    h.openSaved ("Desk");
    h.startSession();
    services::AudioSessionProbe probe { *h.session };
    // Sets the device's running total, then samples it directly, whatever time has passed since
    // the last sample; ticks, by contrast, keep to one sample a second.
    auto sample = [&] (int xruns) {
        h.world.xruns = xruns;
        probe.sampleDropouts();
    };

    // A result of -1 means that there is no figure to show, which is different from 0, a device
    // measured without dropouts.
    EXPECT_EQ (h.session->deviceFigures().dropoutsInLastMinute(), -1);
    h.world.xruns = 3;
    services::AudioSessionProbe { *h.session }.tick(); // the first tick samples at once
    // The tick took 3 as the base and this sample reads 5, so 2 dropouts fall within the minute.
    // The total from before the first sample is not counted.
    sample (5);
    EXPECT_EQ (h.session->deviceFigures().dropoutsInLastMinute(), 2);

    // Within a second of the last sample nothing is taken.
    h.world.xruns = 9;
    services::AudioSessionProbe { *h.session }.tick();
    EXPECT_EQ (h.session->deviceFigures().dropoutsInLastMinute(), 2);

    // The total fell from 5 to 1, which a running device's counter does not do, so 1 becomes the
    // new base with no dropouts; the 2 sampled next then gives 1.
    sample (1);
    EXPECT_EQ (h.session->deviceFigures().dropoutsInLastMinute(), 0) << "a counter that went back starts afresh";
    sample (2);
    EXPECT_EQ (h.session->deviceFigures().dropoutsInLastMinute(), 1);

    // JUCE devices return -1 when they cannot count dropouts, so the session must report no figure
    // rather than treat it as a total.
    sample (-1);
    EXPECT_EQ (h.session->deviceFigures().dropoutsInLastMinute(), -1);
}

// Latency and dropouts describe the running device, so both must vanish during a loss, even where
// the manager still holds a dead device or has opened another. After the return, counting starts
// from the new device's own total.
TEST (AudioSession, ADeviceThatDoesNotRunShowsNoFigures)
{
    struct Case
    {
        const char* name;
        bool spareLeft;                                         // JUCE falls back to it once Desk is gone
        void (SessionHarness::*away) (const juce::String&);
        void (SessionHarness::*back) (const juce::String&);
    };
    const Case cases[] = {
        { "a server stopped, its dead device still held", false, &SessionHarness::serverStops, &SessionHarness::serverStarts },
        { "a card unplugged, nothing else", false, &SessionHarness::unplug, &SessionHarness::plugIn },
        { "a card unplugged, another open meanwhile", true, &SessionHarness::unplug, &SessionHarness::plugIn },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SessionHarness h;
        if (! c.spareLeft)
            h.unplug ("Spare");
        h.openSaved ("Desk");
        h.startSession();
        h.confirmOnSetupScreen();
        const auto sample = [&h] (int xruns) {
            h.world.xruns = xruns;
            services::AudioSessionProbe { *h.session }.sampleDropouts();
        };
        sample (5);
        ASSERT_EQ (h.session->runningDevice(), h.devices.getCurrentAudioDevice());
        ASSERT_GT (h.session->deviceFigures().latencyMs(), 0.0);

        (h.*c.away) ("Desk");
        ASSERT_TRUE (pumpUntil ([&] { return h.session->isLost(); }));
        EXPECT_EQ (h.session->runningDevice(), nullptr);
        EXPECT_EQ (h.session->deviceFigures().latencyMs(), 0.0);
        // The sample is taken on purpose while the interface is lost: a total of 6 after the
        // earlier 5 would look like one dropout if the session still counted.
        sample (6);
        EXPECT_EQ (h.session->deviceFigures().dropoutsInLastMinute(), -1);

        // The device that comes back counts 9 from its start: whatever the session's own timer samples of it.
        h.world.xruns = 9;
        (h.*c.back) ("Desk");
        ASSERT_TRUE (pumpUntil ([&] { return ! h.session->isLost(); }, 4000));
        EXPECT_NE (h.session->runningDevice(), nullptr);
        sample (9);
        // Whichever sample came first, the base is 9, so a second reading of 9 gives 0. Had the
        // base of 5 from before the loss been kept, the result would be 4.
        sample (9);
        EXPECT_EQ (h.session->deviceFigures().dropoutsInLastMinute(), 0) << "the dropouts count from the device that runs now";
    }
}

// Input, output and rig latencies are added in samples and divided by the rate. At the fake
// device's 48 kHz, 32 + 64 is 96 samples, or 2 ms, and another 48 from the rig makes 144, or 3 ms.
// The type's name must make no difference.
TEST (AudioSession, LatencyIsWhatTheDeviceReportsPlusTheRigsOwn)
{
    struct Case
    {
        const char* type;
        int in, out, rigLatency;
        double expectedMs;
    };
    // Every system's figures already hold its buffering: none adds the buffer on top.
    const Case cases[] = {
        { "JACK", 32, 64, 0, 2.0 },
        { "ALSA", 32, 64, 0, 2.0 },
        { "CoreAudio", 32, 64, 0, 2.0 },
        { "JACK", 0, 0, 0, 0.0 },
        { "ALSA", 32, 64, 48, 3.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + juce::String (c.in) + "+" + juce::String (c.out) + "+"
                      + juce::String (c.rigLatency));
        FakeAudioWorld world;
        world.typeName = c.type;
        world.inputLatency = c.in;
        world.outputLatency = c.out;
        SessionHarness h (world);
        h.openSaved ("Desk");
        h.road.rig.latency = c.rigLatency;
        h.startSession();
        EXPECT_NEAR (h.session->deviceFigures().latencyMs(), c.expectedMs, 1e-9);
    }
}

// Covers both directions of the settings: a value saved earlier reaches the road when the session
// starts, and a change made through the session reaches the settings, the road and the listeners.
TEST (AudioSession, SettingsAndTheMonoFlag)
{
    SessionHarness h;
    h.settings.setValue (keys::monoOutput, true);
    h.openSaved ("Desk");
    h.startSession();
    EXPECT_TRUE (h.road.monoOutput) << "the saved choice reaches the road at start";
    // Nothing has been saved for the signal loss yet, so this reads the default, which is to let
    // the tail ring out.
    EXPECT_TRUE (h.session->setupSettings().getLetRing());

    const int before = h.notifications;
    h.session->setupSettings().setMono (false);
    h.session->setupSettings().setLetRing (false);
    h.session->setupSettings().setConfirmed ("line", true);
    EXPECT_FALSE (h.road.monoOutput);
    EXPECT_EQ (h.settings.getValue (keys::signalLoss), "cut");
    // A confirmation is stored under its own name with the prefix "pa.", and a name that was never
    // set, such as the one asked for below, reads as false.
    EXPECT_TRUE (h.settings.getBoolValue ("pa.line"));
    EXPECT_TRUE (h.session->setupSettings().getConfirmed ("line"));
    EXPECT_FALSE (h.session->setupSettings().getConfirmed ("directMonitor"));
    // Three setters were called, and each must notify exactly once so that the screen can follow.
    EXPECT_EQ (h.notifications, before + 3);
}

// With no device open, each query has to answer with its empty value and each request has to do
// nothing. A countdown started here would mute the output for a reopening that cannot happen.
TEST (AudioSession, WithoutADeviceNothingIsMeasuredOrRequested)
{
    FakeAudioWorld world;
    world.outputs.clear();
    world.inputs.clear();
    SessionHarness h (world);
    h.startSession();
    EXPECT_EQ (h.session->deviceFigures().latencyMs(), 0.0);
    EXPECT_EQ (h.session->interfaceChoices().selectedOutputPair(), -1);
    h.session->requestRateAndBuffer (44100.0, 64);
    EXPECT_FALSE (h.session->countdown().isActive());
    // Confirming with no device must not record an empty confirmation, so the confirmed name stays
    // empty.
    services::AudioSessionProbe { *h.session }.confirmCurrent();
    EXPECT_EQ (h.session->getConfirmedName(), "");
}
} // namespace
