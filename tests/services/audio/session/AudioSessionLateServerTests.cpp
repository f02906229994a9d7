// A JACK server that starts after the program, or in the place of the one it played on: jackd or PipeWire (a
// private one of the test's own, tests/support/private-pipewire-run.sh, reached without pw-jack, as a desktop's
// launcher or a login's autostart starts the program), each reached within 10 s of its start, with a saved setup and
// in a fresh home; PipeWire whose interface reaches its JACK side only once its session manager starts, seconds after
// the server, within 10 s of that; jackd and PipeWire taking turns, three rounds in either order, PipeWire's stop also
// undone at once by its socket unit; a card PipeWire offered taken after PipeWire restarted.
// The program links no JACK library (JackLibrary.h): whichever server comes, it loads that server's.
// This executable links none either, so that nothing but the program's own loading decides which library it calls.
#include "platform/AudioServerSockets.h"
#include "services/audio/alsa/AlsaDeviceType.h"
#include "services/audio/session/DeviceSignature.h"
#include "services/audio/session/DeviceTypes.h"
#include "services/audio/jack/JackClientKeeper.h"
#include "services/audio/jack/JackPorts.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/services/audio/session/PrivateJackServer.h"
#include "tests/services/audio/session/ProgramStart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <ostream>
#include <thread>
#include <vector>

namespace
{
using testcat::pumpFor;
using testcat::pumpUntil;
using testing_support::PrivateJackServer;
using testing_support::ProgramStart;
using testing_support::runsOrGiveUp;
using testing_support::FakeRoad;
using testing_support::ServerChoice;

const testing_support::OwnSharedMemory ownSharedMemory;

enum class Server
{
    none,
    jackd,
    pipeWire
};

/** What the program meets of a server: the interface it offers, with the short names of its first capture and
    playback. */
struct Interface
{
    const char* name;
    const char* captures;
    const char* playbacks;
};

Interface interfaceOf (Server server)
{
    return server == Server::jackd ? Interface { "system", "capture_1,capture_2", "playback_1,playback_2" }
                                   : Interface { "Fake Interface Analog Stereo", "capture_FL,capture_FR", "playback_FL,playback_FR" };
}

/** Runs the command line in the environment variable `request` (the private PipeWire's stop or start), which returns
    once it is done. */
bool askThePipeWire (const char* request)
{
    const char* command = std::getenv (request);
    return command != nullptr && std::system (command) == 0;
}

/** As askThePipeWire, while the program's message loop runs on: the program meets the server as it goes or comes up,
    step by step, as it would. */
bool askThePipeWireMeanwhile (const char* request)
{
    auto asked = std::async (std::launch::async, askThePipeWire, request);
    pumpUntil ([&] { return asked.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 60000);
    return asked.get();
}

/** Hears the device's buffers. */
struct Listener : juce::AudioIODeviceCallback
{
    std::atomic<std::int64_t> frames { 0 };

    /** Whether a quarter of a second of sound is heard within `ms` from now, awaited: a loaded machine may take a
        moment to run the first cycles. */
    bool playsWithin (int ms)
    {
        const auto before = frames.load();
        return pumpUntil ([&] { return frames.load() - before > 48000 / 4; }, ms);
    }

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int samples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::clear (outputs[c], samples);
        frames.fetch_add (samples);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};

/** Whether the program's guitar input and first output are linked to the interface's first capture and playback, as
    the server lists them through the program's own client. */
bool linkedTo (const Interface& interface)
{
    auto* client = services::JackClientKeeper::instance().reader ("Tarvolen");
    if (client == nullptr)
        return false;
    const auto& jack = client->library();
    const auto ports = services::jackPorts::interfacePorts (*client);
    const auto captures = services::jackPorts::portsOf (ports.captures, interface.name);
    const auto playbacks = services::jackPorts::portsOf (ports.playbacks, interface.name);
    auto* in = jack.jack_port_by_name (client->handle(), "Tarvolen:in_1");
    auto* out = jack.jack_port_by_name (client->handle(), "Tarvolen:out_1");
    return in != nullptr && out != nullptr && ! captures.isEmpty() && ! playbacks.isEmpty()
        && jack.jack_port_connected_to (in, captures[0].toRawUTF8()) != 0
        && jack.jack_port_connected_to (out, playbacks[0].toRawUTF8()) != 0;
}

struct Scenario
{
    const char* name;
    Server savedOn; // where the player confirmed the setup the start opens; none: a fresh home
    Server first;   // the server running as the program starts, stopped once the program plays on it; none: none
    Server late;    // the server started 5 s after the program, or once the first has gone
    bool searching; // "Procurar de novo" pressed each second meanwhile
    int cardLateMs = 0; // PipeWire only: its session manager, which brings the interface, starts this long after it
};

void PrintTo (const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

class ServerAfterTheProgram : public testing::TestWithParam<Scenario>
{
};

TEST_P (ServerAfterTheProgram, IsReachedWithinTenSecondsOfItsStart)
{
    if (std::getenv ("PRIVATE_PIPEWIRE") == nullptr)
        GTEST_SKIP() << "runs only on a private PipeWire (private-pipewire-run.sh)";
    const auto& scenario = GetParam();
    const ServerChoice choice { "tarvolen-late-" + juce::String ((int) getpid()) };
    PrivateJackServer jackd { choice.name };
    // The private PipeWire runs as the test starts.
    if (scenario.first != Server::pipeWire)
    {
        ASSERT_TRUE (askThePipeWire ("PRIVATE_PIPEWIRE_STOP"));
    }
    if (scenario.first == Server::jackd && ! runsOrGiveUp (jackd.start()))
        return;

    const auto saved = interfaceOf (scenario.savedOn);
    std::unique_ptr<ProgramStart> start = scenario.savedOn == Server::none
                                            ? std::make_unique<ProgramStart>()
                                            : std::make_unique<ProgramStart> (saved.name, saved.captures, saved.playbacks);
    Listener listener;
    start->devices.addAudioCallback (&listener);
    auto& session = *start->session;

    if (scenario.first != Server::none)
    {
        ASSERT_TRUE (start->joinedWithin (saved.name, 10000)) << "the server that ran at the start not joined";
        testing_support::confirmOnSetupScreen (session, start->road); // Play
        ASSERT_TRUE (listener.playsWithin (5000));
        if (scenario.first == Server::jackd)
            jackd.stop();
        else
        {
            ASSERT_TRUE (askThePipeWireMeanwhile ("PRIVATE_PIPEWIRE_STOP"));
        }
        ASSERT_TRUE (pumpUntil ([&] { return session.isLost(); }, 10000));
    }
    else
    {
        pumpFor (5000);
        EXPECT_EQ (session.runningDevice(), nullptr);
    }

    const auto late = interfaceOf (scenario.late);
    if (scenario.cardLateMs > 0)
    {
        // The server answers with no interface on its JACK side yet: ALSA's "default", which it already serves, is
        // no interface of the player's.
        ASSERT_TRUE (askThePipeWireMeanwhile ("PRIVATE_PIPEWIRE_START_SERVER"));
        pumpFor (scenario.cardLateMs);
        EXPECT_EQ (session.runningDevice(), nullptr) << "took " << session.runningDevice()->getName()
                                                     << " while the server's interface had not shown";
    }
    const auto since = juce::Time::getMillisecondCounter();
    const auto left = [&since] { return 10000 - (int) (juce::Time::getMillisecondCounter() - since); };
    if (scenario.late == Server::jackd)
    {
        ASSERT_TRUE (runsOrGiveUp (jackd.launch()));
    }
    else
    {
        ASSERT_TRUE (askThePipeWireMeanwhile (scenario.cardLateMs > 0 ? "PRIVATE_PIPEWIRE_START_SESSION" : "PRIVATE_PIPEWIRE_START"));
    }

    if (scenario.savedOn == scenario.late || scenario.savedOn == Server::none)
    {
        EXPECT_TRUE (start->joinedWithin (late.name, left(), scenario.searching)) << "not joined within 10 s of its start";
        EXPECT_TRUE (start->road.outputCut) << "the output waits for Play";
    }
    else
    {
        // Another server than the one played on: "Usar" offers its interface, and the player takes it.
        const auto offered = [&] {
            const auto& choices = session.interfaceChoices().list();
            for (size_t i = 0; i < choices.size(); ++i)
                if (choices[i].outputName == late.name && choices[i].sameDevice)
                    return (int) i;
            return -1;
        };
        const bool found = pumpUntil ([&] { return offered() >= 0 && ! session.isServerAway(); }, left());
        std::cerr << "offered after " << juce::Time::getMillisecondCounter() - since << " ms\n";
        ASSERT_TRUE (found) << "\"Usar\" does not offer the new server's interface within 10 s of its start";
        session.interfaceChoices().choose (offered(), [] (const juce::StringArray&) { return 0; });
        EXPECT_TRUE (start->joinedWithin (late.name, std::max (left(), 0)));
    }
    EXPECT_TRUE (pumpUntil ([&] { return linkedTo (late); }, std::max (left(), 1000))) << "the ports are not linked";
    std::cerr << "joined and linked " << juce::Time::getMillisecondCounter() - since << " ms after the server's start\n";
    testing_support::confirmOnSetupScreen (session, start->road); // Play
    // What the device was doing when it played nothing: an intermittent fault on a loaded machine, so the failure
    // says what a rerun may not show again.
    const auto deviceState = [&] {
        auto* device = start->devices.getCurrentAudioDevice();
        if (device == nullptr)
            return std::string ("no device");
        return (device->getName() + ": open " + juce::String ((int) device->isOpen()) + ", playing "
                + juce::String ((int) device->isPlaying()) + ", " + juce::String (device->getCurrentBufferSizeSamples())
                + " frames at " + juce::String (device->getCurrentSampleRate()) + " Hz; session lost "
                + juce::String ((int) session.isLost()) + ", server away " + juce::String ((int) session.isServerAway())
                + "; frames heard " + juce::String ((juce::int64) listener.frames.load()))
            .toStdString();
    };
    EXPECT_TRUE (listener.playsWithin (5000)) << "Play plays nothing (" << deviceState() << ")";
    EXPECT_EQ (session.getConfirmedName(), late.name);
    start->devices.removeAudioCallback (&listener);
}

INSTANTIATE_TEST_SUITE_P (
    Scenarios, ServerAfterTheProgram,
    testing::Values (Scenario { "PipeWireWithASavedSetup", Server::pipeWire, Server::none, Server::pipeWire, false },
                     Scenario { "PipeWireInAFreshHome", Server::none, Server::none, Server::pipeWire, false },
                     // Seven seconds: past what a loaded machine outlasted of a fixed wait for the interface (5 s).
                     Scenario { "PipeWireInAFreshHomeItsInterfaceLate", Server::none, Server::none, Server::pipeWire, false, 7000 },
                     Scenario { "JackdWithASavedSetup", Server::jackd, Server::none, Server::jackd, false },
                     Scenario { "JackdWithASavedSetupSearching", Server::jackd, Server::none, Server::jackd, true },
                     Scenario { "JackdInAFreshHome", Server::none, Server::none, Server::jackd, false },
                     Scenario { "JackdInThePlaceOfPipeWire", Server::pipeWire, Server::pipeWire, Server::jackd, false },
                     Scenario { "PipeWireInThePlaceOfJackd", Server::jackd, Server::jackd, Server::pipeWire, false }),
    [] (const testing::TestParamInfo<Scenario>& info) { return std::string (info.param.name); });

/** Threads that spin until they go, as other programs keep a busy machine's cores. */
class BusyLoops
{
public:
    explicit BusyLoops (int count)
    {
        for (int i = 0; i < count; ++i)
            threads.emplace_back ([this] {
                while (! stop.load (std::memory_order_relaxed))
                {
                }
            });
    }
    ~BusyLoops()
    {
        stop = true;
        for (auto& thread : threads)
            thread.join();
    }

private:
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
};

// A login's first start on a busy desktop whose PipeWire answers before its card reaches its JACK side (the session
// manager brings it): ALSA's "default" is that server's own resampling route, and is never taken while its JACK side
// can be reached; the card is joined once it shows, and Play plays.
TEST (FirstStartOnABusyPipeWire, WaitsForItsJackSideAndPlaysThere)
{
    if (std::getenv ("PRIVATE_PIPEWIRE") == nullptr)
        GTEST_SKIP() << "runs only on a private PipeWire (private-pipewire-run.sh)";
    const auto card = interfaceOf (Server::pipeWire);
    ASSERT_TRUE (askThePipeWire ("PRIVATE_PIPEWIRE_STOP"));
    ASSERT_TRUE (askThePipeWire ("PRIVATE_PIPEWIRE_START_SERVER"));
    const BusyLoops busy (12);

    ProgramStart start;
    Listener listener;
    start.devices.addAudioCallback (&listener);
    auto& session = *start.session;
    const auto opened = [&start] {
        auto* device = start.devices.getCurrentAudioDevice();
        return device != nullptr ? device->getTypeName() + " " + device->getName() : juce::String ("nothing");
    };
    EXPECT_EQ (start.devices.getCurrentAudioDevice(), nullptr) << "the start opened " << opened();
    pumpFor (1000);
    EXPECT_EQ (start.devices.getCurrentAudioDevice(), nullptr) << "the look opened " << opened();

    ASSERT_TRUE (askThePipeWireMeanwhile ("PRIVATE_PIPEWIRE_START_SESSION"));
    EXPECT_TRUE (start.joinedWithin (card.name, 10000)) << "took " << opened();
    EXPECT_TRUE (pumpUntil ([&] { return linkedTo (card); }, 10000)) << "the ports are not linked";
    testing_support::confirmOnSetupScreen (session, start.road); // Play
    EXPECT_TRUE (listener.playsWithin (10000)) << "Play plays nothing";
    start.devices.removeAudioCallback (&listener);
}

/** A desktop's ALSA route whose sound server comes up while the start opens it: the route opens once PipeWire's
    socket takes connections, as ALSA's "default" does, and PipeWire's JACK side answers by then too. */
class RouteWhoseServerComesUpMeanwhile : public testing_support::FakeDeviceType
{
public:
    using FakeDeviceType::FakeDeviceType;
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        // The server's socket file shows a moment before the server listens on it, longer on a loaded machine.
        if (! serverStarted && askThePipeWire ("PRIVATE_PIPEWIRE_START_SERVER"))
            for (int tries = 0; tries < 1000 && ! serverStarted; ++tries)
                if (! (serverStarted = platform::pipeWireAnswers()))
                    std::this_thread::sleep_for (std::chrono::milliseconds (10));
        return FakeDeviceType::createDevice (outputName, inputName);
    }
    bool serverStarted = false;
};

// The same start where PipeWire comes up between the start's look for a JACK server and its opening of ALSA's
// "default": the route it opened is let go for the card on the JACK side, which it joins once it shows.
TEST (FirstStartOnABusyPipeWire, LetsGoOfTheRouteItOpenedAsTheServerCameUp)
{
    if (std::getenv ("PRIVATE_PIPEWIRE") == nullptr)
        GTEST_SKIP() << "runs only on a private PipeWire (private-pipewire-run.sh)";
    const auto card = interfaceOf (Server::pipeWire);
    ASSERT_TRUE (askThePipeWire ("PRIVATE_PIPEWIRE_STOP"));
    testing_support::FakeAudioWorld desktop;
    desktop.typeName = services::AlsaDeviceType::typeName;
    desktop.outputs = desktop.inputs = { "default" };
    juce::AudioDeviceManager devices;
    auto route = std::make_unique<RouteWhoseServerComesUpMeanwhile> (desktop);
    const auto& server = *route;
    devices.addAudioDeviceType (std::move (route));
    services::JackDeviceType::addTo (devices, "Tarvolen");

    services::openStartDevice (devices, 2, 2, nullptr);
    ASSERT_TRUE (server.serverStarted);
    EXPECT_EQ (devices.getCurrentAudioDevice(), nullptr) << "kept " << devices.getCurrentAudioDevice()->getName();

    juce::TemporaryFile settingsFile { ".settings" };
    juce::PropertiesFile settings { settingsFile.getFile(), {} };
    FakeRoad road;
    services::AudioSession session (devices, road, settings, [] {});
    session.start ({});
    ASSERT_TRUE (askThePipeWireMeanwhile ("PRIVATE_PIPEWIRE_START_SESSION"));
    EXPECT_TRUE (pumpUntil ([&] {
        auto* device = session.runningDevice();
        return device != nullptr && device->getTypeName() == "JACK" && device->getName() == card.name;
    }, 10000)) << "runs " << services::DeviceSignature::of (devices.getCurrentAudioDevice()).text();
}

// A player who confirmed ALSA's "default" (PipeWire's ALSA layer) starts the program before PipeWire: once PipeWire
// is up, the saved route opens again, and stays; nothing is saved before Play.
TEST (SavedAlsaRoute, PipeWireAfterTheProgramOpensItAgain)
{
    if (std::getenv ("PRIVATE_PIPEWIRE") == nullptr)
        GTEST_SKIP() << "runs only on a private PipeWire (private-pipewire-run.sh)";
    namespace keys = services::settingKeys;
    juce::TemporaryFile settingsFile { ".settings" };
    juce::PropertiesFile settings { settingsFile.getFile(), {} };
    FakeRoad road;
    const auto programTypes = [] (juce::AudioDeviceManager& devices) {
        devices.initialise (0, 0, nullptr, true);
        devices.closeAudioDevice();
        services::JackDeviceType::addTo (devices, "Tarvolen");
        services::AlsaDeviceType::replaceJucesType (devices);
    };
    {
        // The earlier start, on ALSA's "default" with PipeWire running, confirmed with Play.
        juce::AudioDeviceManager devices;
        programTypes (devices);
        devices.setCurrentAudioDeviceType (services::AlsaDeviceType::typeName, true);
        auto* type = devices.getCurrentDeviceTypeObject();
        type->scanForDevices();
        auto setup = devices.getAudioDeviceSetup();
        setup.outputDeviceName = services::defaultInterface (*type, false);
        setup.inputDeviceName = services::defaultInterface (*type, true);
        setup.sampleRate = 48000.0;
        setup.inputChannels = services::channelRange (0, 1);
        setup.outputChannels = services::channelRange (0, 2);
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), "");
        ASSERT_TRUE (pumpUntil ([&] { return services::DeviceSignature::of (devices.getCurrentAudioDevice()).text().isNotEmpty(); }, 5000));
        services::AudioSession session (devices, road, settings, [] {});
        session.start ({});
        testing_support::confirmOnSetupScreen (session, road);
        ASSERT_EQ (services::DeviceSignature::saved (settings.getValue (keys::audioConfirmed)).typeName(), services::AlsaDeviceType::typeName);
    }
    const auto saved = settings.getValue (keys::audioConfirmed);
    ASSERT_TRUE (askThePipeWireMeanwhile ("PRIVATE_PIPEWIRE_STOP"));

    juce::AudioDeviceManager devices;
    programTypes (devices);
    road.outputCut = true;
    const auto setup = services::startSetup (nullptr, settings);
    services::AudioSession session (devices, road, settings, [] {});
    session.start ([&] { services::openStartDevice (devices, 2, 2, setup.get()); });
    pumpFor (5000);
    ASSERT_TRUE (askThePipeWireMeanwhile ("PRIVATE_PIPEWIRE_START"));
    const auto kept = [&] { return services::DeviceSignature::of (session.runningDevice()).text() == saved; };
    EXPECT_TRUE (pumpUntil (kept, 10000)) << "runs " << services::DeviceSignature::of (devices.getCurrentAudioDevice()).text()
                                          << " instead of " << saved;
    pumpFor (1000);
    EXPECT_EQ (settings.getValue (keys::audioConfirmed), saved) << "saved before Play";
    EXPECT_TRUE (kept()) << "runs " << services::DeviceSignature::of (devices.getCurrentAudioDevice()).text();
}

/** The servers taking turns: the setup confirmed on one, the other started in its place while it is away and stopped
    again, then the first started again; three rounds. */
struct Turns
{
    const char* name;
    Server confirmedOn;
    Server other;
    // The other's stop is undone at once, as a desktop's socket unit for PipeWire (systemd's) starts the server again
    // at the next connection: its socket answers on, from a new server, and the first comes back beside it.
    bool otherBroughtBack = false;
};

void PrintTo (const Turns& turns, std::ostream* out)
{
    *out << turns.name;
}

class ServersInTurn : public testing::TestWithParam<Turns>
{
};

TEST_P (ServersInTurn, TheConfirmedServerIsBackWithinTenSecondsAfterTheOther)
{
    if (std::getenv ("PRIVATE_PIPEWIRE") == nullptr)
        GTEST_SKIP() << "runs only on a private PipeWire (private-pipewire-run.sh)";
    const auto& turns = GetParam();
    const ServerChoice choice { "tarvolen-turns-" + juce::String ((int) getpid()) };
    PrivateJackServer jackd { choice.name };
    // The private PipeWire runs as the test starts.
    bool pipeWireRuns = true;
    const auto launch = [&] (Server server) {
        if (server == Server::jackd)
            return runsOrGiveUp (jackd.launch());
        pipeWireRuns = pipeWireRuns || askThePipeWireMeanwhile ("PRIVATE_PIPEWIRE_START");
        return pipeWireRuns;
    };
    const auto stop = [&] (Server server) {
        if (server == Server::jackd)
        {
            jackd.stop();
            return true;
        }
        pipeWireRuns = false;
        return askThePipeWireMeanwhile ("PRIVATE_PIPEWIRE_STOP");
    };
    if (turns.confirmedOn == Server::jackd)
    {
        ASSERT_TRUE (stop (Server::pipeWire));
        if (! runsOrGiveUp (jackd.start()))
            return;
    }

    const auto confirmed = interfaceOf (turns.confirmedOn);
    const auto other = interfaceOf (turns.other);
    ProgramStart start (confirmed.name, confirmed.captures, confirmed.playbacks);
    Listener listener;
    start.devices.addAudioCallback (&listener);
    auto& session = *start.session;
    const auto offers = [&] (const Interface& interface) {
        const auto& choices = session.interfaceChoices().list();
        return std::any_of (choices.begin(), choices.end(), [&] (const auto& c) { return c.outputName == interface.name; });
    };
    ASSERT_TRUE (start.joinedWithin (confirmed.name, 10000));
    testing_support::confirmOnSetupScreen (session, start.road); // Play
    ASSERT_TRUE (listener.playsWithin (5000));

    for (int round = 1; round <= 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        ASSERT_TRUE (stop (turns.confirmedOn));
        ASSERT_TRUE (pumpUntil ([&] { return session.isLost(); }, 10000));
        ASSERT_TRUE (launch (turns.other));
        ASSERT_TRUE (pumpUntil ([&] { return offers (other) && ! session.isServerAway(); }, 10000))
            << "\"Usar\" does not offer the other server's interface";
        EXPECT_EQ (session.runningDevice(), nullptr) << "took the other server's interface unasked";

        ASSERT_TRUE (turns.otherBroughtBack ? askThePipeWireMeanwhile ("PRIVATE_PIPEWIRE_RESTART")
                                            : stop (turns.other));
        if (! turns.otherBroughtBack)
        {
            EXPECT_TRUE (pumpUntil ([&] { return ! offers (other); }, 10000))
                << "\"Usar\" still offers the interface of a server that is gone";
        }
        const auto since = juce::Time::getMillisecondCounter();
        ASSERT_TRUE (launch (turns.confirmedOn));
        EXPECT_TRUE (start.joinedWithin (confirmed.name, 10000)) << "not back within 10 s of its server's start";
        EXPECT_TRUE (pumpUntil ([&] { return linkedTo (confirmed); }, 10000)) << "the ports are not linked";
        std::cerr << "back and linked " << juce::Time::getMillisecondCounter() - since << " ms after the server's start\n";
        if (! turns.otherBroughtBack)
        {
            EXPECT_FALSE (offers (other)) << "\"Usar\" offers the interface of a server that is gone";
        }
        testing_support::confirmOnSetupScreen (session, start.road); // Play
        ASSERT_TRUE (listener.playsWithin (5000)) << "Play plays nothing";
    }
    start.devices.removeAudioCallback (&listener);
}

// The player, lost on jackd, is offered PipeWire's card; PipeWire restarts before the player takes it (a desktop's
// restart of its sound server, or its socket unit starting it again after a stop): the card taken then plays, through a
// client of the running server, not one of the server that was there when the card was first offered.
TEST (CardOfferedBeforePipeWireRestarted, IsTakenAndPlays)
{
    if (std::getenv ("PRIVATE_PIPEWIRE") == nullptr)
        GTEST_SKIP() << "runs only on a private PipeWire (private-pipewire-run.sh)";
    const ServerChoice choice { "tarvolen-restarted-" + juce::String ((int) getpid()) };
    PrivateJackServer jackd { choice.name };
    ASSERT_TRUE (askThePipeWire ("PRIVATE_PIPEWIRE_STOP"));
    if (! runsOrGiveUp (jackd.start()))
        return;
    const auto played = interfaceOf (Server::jackd);
    const auto card = interfaceOf (Server::pipeWire);
    ProgramStart start (played.name, played.captures, played.playbacks);
    Listener listener;
    start.devices.addAudioCallback (&listener);
    auto& session = *start.session;
    ASSERT_TRUE (start.joinedWithin (played.name, 10000));
    testing_support::confirmOnSetupScreen (session, start.road); // Play
    jackd.stop();
    ASSERT_TRUE (pumpUntil ([&] { return session.isLost(); }, 10000));
    ASSERT_TRUE (askThePipeWireMeanwhile ("PRIVATE_PIPEWIRE_START"));
    const auto offered = [&] {
        const auto& choices = session.interfaceChoices().list();
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i].outputName == card.name && choices[i].sameDevice)
                return (int) i;
        return -1;
    };
    ASSERT_TRUE (pumpUntil ([&] { return offered() >= 0; }, 10000)) << "\"Usar\" does not offer PipeWire's card";

    // The program does not look meanwhile: as under a socket unit, its socket never stops answering for the program.
    ASSERT_TRUE (askThePipeWire ("PRIVATE_PIPEWIRE_RESTART"));
    // Taken once the card's ports have reached the JACK side of the restarted server, as another program lists them
    // (its source as a client of its own, "<card>-<id>"): on a loaded machine they come a moment after its nodes.
    const auto listedByAnotherProgram = [] {
        return std::system ("env -u JACK_DEFAULT_SERVER pw-jack jack_lsp 2> /dev/null"
                            " | grep -c '^Fake Interface Analog Stereo\\(-[0-9]*\\)\\?:\\(capture\\|playback\\)_FL$'"
                            " | grep -qx 2") == 0;
    };
    ASSERT_TRUE (pumpUntil (listedByAnotherProgram, 10000)) << "the restarted server's card has no JACK ports";
    ASSERT_TRUE (pumpUntil ([&] { return offered() >= 0; }, 10000)) << "\"Usar\" does not offer the restarted card";
    session.interfaceChoices().choose (offered(), [] (const juce::StringArray&) { return 0; });
    EXPECT_TRUE (start.joinedWithin (card.name, 10000));
    EXPECT_TRUE (pumpUntil ([&] { return linkedTo (card); }, 10000)) << "the ports are not linked";
    testing_support::confirmOnSetupScreen (session, start.road); // Play
    EXPECT_TRUE (listener.playsWithin (5000)) << "Play plays nothing";
    start.devices.removeAudioCallback (&listener);
}

INSTANTIATE_TEST_SUITE_P (Rounds, ServersInTurn,
                          testing::Values (Turns { "JackdPipeWireJackd", Server::jackd, Server::pipeWire },
                                           Turns { "PipeWireJackdPipeWire", Server::pipeWire, Server::jackd },
                                           Turns { "JackdPipeWireBroughtBackByItsSocketJackd", Server::jackd,
                                                   Server::pipeWire, true }),
                          [] (const testing::TestParamInfo<Turns>& info) { return std::string (info.param.name); });
} // namespace
