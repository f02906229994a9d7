// The session on the program's own JACK devices against a real JACK server of the test's own: the name, latency
// and connections a patchbay sees, the server stopped and started again under it as a crashed or restarted server
// would be (the dead device stays the manager's current device), a dead server's client closed only once the JACK
// library has finished with it, a device let go in the middle of its client's cycle, a server held back for a moment
// (a hole counted) or for the silence limit (the device lost, then found again), and a client closed while a cycle of
// it runs. A server that starts only after the program is AudioSessionLateServerTests.cpp's.
#include "services/audio/session/DeviceSignature.h"
#include "services/audio/jack/JackClientKeeper.h"
#include "services/audio/jack/JackDevice.h"
#include "services/audio/jack/JackDeviceType.h"
#include "tests/services/audio/session/AudioSessionProbe.h"
#include "tests/services/audio/session/FakeDeviceType.h"
#include "tests/services/audio/jack/JackDeviceProbe.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/services/audio/session/PrivateJackServer.h"
#include "tests/services/audio/session/ProgramStart.h"
#include "tests/services/audio/session/SessionHarness.h"
#include "tests/support/PatientJackClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <jack/jack.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
using testcat::pumpFor;
using testcat::pumpUntil;
using testing_support::FakeRoad;
using testing_support::PrivateJackServer;
using testing_support::runsOrGiveUp;
using testing_support::ServerChoice;

const testing_support::OwnSharedMemory ownSharedMemory;

/** What a patchbay sees of the server: a client of its own that looks at the ports and their latencies. */
class JackProbe
{
public:
    JackProbe() : owned (testsupport::openJackClientPatiently ("tarvolen-probe")) {}

    juce::StringArray portsMatching (const char* pattern) const
    {
        juce::StringArray names;
        if (client == nullptr)
            return names;
        if (const char** ports = jack_get_ports (client, pattern, nullptr, 0))
        {
            for (auto** port = ports; *port != nullptr; ++port)
                names.add (*port);
            jack_free (ports);
        }
        return names;
    }

    /** The ports connected to the port named `portName`. */
    juce::StringArray connectionsOf (const juce::String& portName) const
    {
        juce::StringArray names;
        if (auto* port = jack_port_by_name (client, portName.toRawUTF8()))
            if (const char** ports = jack_port_get_all_connections (client, port))
            {
                for (auto** other = ports; *other != nullptr; ++other)
                    names.add (*other);
                jack_free (ports);
            }
        return names;
    }

    /** Waits until the server has started two more cycles: it shows a change of its connections from the start
        of the cycle after the change, so from here on the probe sees every change made before the call. */
    void seeTheServerCatchUp() const
    {
        if (client == nullptr)
            return;
        const auto period = jack_get_buffer_size (client);
        const auto start = jack_last_frame_time (client);
        for (int waited = 0; waited < 30000 && jack_last_frame_time (client) - start < 2 * period; ++waited)
            juce::Thread::sleep (1);
    }

    bool connect (const char* source, const char* destination) const
    {
        return client != nullptr && jack_connect (client, source, destination) == 0;
    }

    /** The largest latency the server reports for `mode` over the named ports. */
    int latencyOf (const juce::StringArray& portNames, jack_latency_callback_mode_t mode) const
    {
        jack_nframes_t largest = 0;
        for (const auto& name : portNames)
            if (auto* port = jack_port_by_name (client, name.toRawUTF8()))
            {
                jack_latency_range_t range {};
                jack_port_get_latency_range (port, mode, &range);
                largest = std::max (largest, range.max);
            }
        return (int) largest;
    }

private:
    const testsupport::ScopedJackClient owned;
    jack_client_t* const client = owned.get();
};

/** Another program on the server, active: by default a recorder, the client "tarvolen-recorder" with the ports
    "in" and "out"; or one half of a card of the test's own, whose ports carry the alias "`card`:port" as
    PipeWire's do. */
class OtherJackProgram
{
public:
    explicit OtherJackProgram (const char* name = "tarvolen-recorder", juce::StringArray outputs = { "out" },
                               juce::StringArray inputs = { "in" }, const juce::String& card = {})
        : client (testsupport::openJackClientPatiently (name))
    {
        if (client == nullptr)
            return;
        const auto add = [&] (const juce::StringArray& names, unsigned long flags) {
            for (const auto& name : names)
                if (auto* port = jack_port_register (client.get(), name.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, flags, 0);
                    port != nullptr && card.isNotEmpty())
                    jack_port_set_alias (port, (card + ":" + name).toRawUTF8());
        };
        add (inputs, JackPortIsInput);
        add (outputs, JackPortIsOutput);
        // jackd waits every cycle for a client upstream of the program's to run: a client without a process
        // callback never does, and would stall the program's.
        jack_set_process_callback (client.get(), [] (jack_nframes_t, void*) { return 0; }, nullptr);
        jack_activate (client.get());
    }
    bool isOpen() const { return client != nullptr; }

private:
    const testsupport::ScopedJackClient client;
};

/** What a patchbay sees of clients coming to the server and leaving it: their names, in the order the server told
    of them. */
class ClientDepartures
{
public:
    ClientDepartures() : client (testsupport::openJackClientPatiently ("tarvolen-watcher"))
    {
        if (client == nullptr)
            return;
        jack_set_client_registration_callback (client.get(), registration, this);
        jack_activate (client.get());
    }
    bool isOpen() const { return client != nullptr; }

    /** Every client that left before this call: a client of the test's own comes and goes, and the server tells
        of clients in order, so once it is told gone every earlier departure has been told too. */
    juce::StringArray soFar() { return toldOf (departedNames); }
    /** Every client that came before this call, likewise. */
    juce::StringArray arrivedSoFar() { return toldOf (arrivedNames); }

private:
    juce::StringArray toldOf (const juce::StringArray& list)
    {
        const char* marker = "tarvolen-marker";
        testsupport::ScopedJackClient { testsupport::openJackClientPatiently (marker) }.reset(); // comes and goes
        for (int waited = 0; waited < 30000 && ! copyOf (departedNames).contains (marker); waited += 10)
            juce::Thread::sleep (10);
        auto names = copyOf (list);
        EXPECT_TRUE (copyOf (departedNames).contains (marker)) << "the server never told of the test's own client";
        names.removeString (marker);
        return names;
    }

    juce::StringArray copyOf (const juce::StringArray& list)
    {
        const juce::ScopedLock lock (namesLock);
        return list;
    }

    // The library's thread.
    static void registration (const char* name, int registered, void* self)
    {
        auto& watcher = *static_cast<ClientDepartures*> (self);
        const juce::ScopedLock lock (watcher.namesLock);
        (registered != 0 ? watcher.arrivedNames : watcher.departedNames).add (name);
    }

    juce::CriticalSection namesLock;
    juce::StringArray arrivedNames, departedNames;
    const testsupport::ScopedJackClient client; // last: its thread reads the three above until it is closed
};

/** Whether the thread of this process with the kernel id `thread` still runs. */
bool threadRuns (pid_t thread)
{
    return syscall (SYS_tgkill, getpid(), thread, 0) == 0;
}

/** A thread of the test's own in the place of the JACK library's thread that told a client of its server's
    shutdown and goes on shutting the client down: it runs until it is finished, and then until the library's
    own thread `libraryThread` has ended too, so that it ends after the library has let go of the client. */
class ShutdownStillRunning
{
public:
    explicit ShutdownStillRunning (pid_t libraryThread)
        : thread ([this, libraryThread] {
              id.store (gettid());
              while (! finishing.load())
                  juce::Thread::sleep (1);
              while (threadRuns (libraryThread))
                  juce::Thread::sleep (1);
          })
    {
        while (id.load() == 0)
            juce::Thread::yield();
    }
    ~ShutdownStillRunning() { finish(); }

    /** The thread's kernel id. */
    pid_t kernelId() const { return id.load(); }

    void finish()
    {
        finishing.store (true);
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<pid_t> id { 0 };
    std::atomic<bool> finishing { false };
    std::thread thread; // last: it reads the two above
};

/** The program's JACK type, as the application puts it in the place of JUCE's. */
void useProgramsJackType (juce::AudioDeviceManager& devices)
{
    devices.getAvailableDeviceTypes(); // JUCE's own types first, as in the holder
    services::JackDeviceType::addTo (devices, "Tarvolen");
    devices.setCurrentAudioDeviceType ("JACK", true);
}

/** A JACK server of the test's own, a device manager on it and a session that has confirmed its device. */
class AudioSessionOnJack : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! runsOrGiveUp (server.start()))
            return;
        useProgramsJackType (devices);
        // The switch to the program's type may already have opened a device, for JUCE's default channels: outputs
        // only. It does so when JUCE's own JACK type found no server at its scan, so that the switch was one from
        // another type. The device is opened again for two inputs whatever the switch left.
        // The device there is goes before the next opens, so that the new one's client takes the program's name.
        // A new server can refuse a client for a moment on a loaded machine: the device type then lists no device,
        // or the switch's device stays, so it looks again before the device is asked for again.
        const auto openWithBothInputs = [this] {
            auto* device = devices.getCurrentAudioDevice();
            return device != nullptr && device->isOpen() && device->getActiveInputChannels().toInteger() == 0b11;
        };
        juce::String error;
        // Bounded by time, as the other waits: on a loaded machine a new server's first cycles can take seconds.
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 60000;
        for (int attempt = 0; ! openWithBothInputs() && juce::Time::getMillisecondCounter() < giveUpAt; ++attempt)
        {
            if (attempt > 0)
            {
                juce::Thread::sleep (100);
                // An opening that found no JACK device yet has JUCE fall back to a type that lists one (ALSA's
                // "default", PipeWire's route where it is installed): back to the program's JACK type first.
                if (devices.getCurrentAudioDeviceType() != "JACK")
                    devices.setCurrentAudioDeviceType ("JACK", true);
                if (auto* type = devices.getCurrentDeviceTypeObject())
                    type->scanForDevices();
            }
            devices.closeAudioDevice();
            error = devices.initialise (2, 2, nullptr, true);
        }
        ASSERT_TRUE (openWithBothInputs()) << "no open JACK device with both inputs: " << devices.getCurrentAudioDeviceType() << ": " << error;
        session = std::make_unique<services::AudioSession> (devices, road, settings, [] {});
        session->start ({});
        services::AudioSessionProbe { *session }.confirmCurrent();
        const JackProbe probe;
        ASSERT_TRUE (pumpUntil ([&] {
            return devices.getCurrentAudioDevice() != nullptr && devices.getCurrentAudioDevice()->isOpen()
                && probe.portsMatching ("^Tarvolen:in_").size() == 2;
        }, 30000)) << "the patchbay sees no device with both inputs under \"Tarvolen\": "
                   << probe.portsMatching ("").joinIntoString (", ");
    }

    void TearDown() override
    {
        session.reset();
        devices.closeAudioDevice();
    }

    const juce::String serverName = "tarvolen-jack-" + juce::String ((int) getpid()) + "-"
                                  + juce::String (juce::Random::getSystemRandom().nextInt (1000000));
    const ServerChoice choice { serverName };
    PrivateJackServer server { serverName };
    juce::AudioDeviceManager devices;
    FakeRoad road;
    juce::TemporaryFile settingsFile { ".settings" };
    juce::PropertiesFile settings { settingsFile.getFile(), {} };
    std::unique_ptr<services::AudioSession> session;
};

TEST_F (AudioSessionOnJack, ThePatchbaySeesTheProgramByItsName)
{
    const JackProbe probe;
    EXPECT_TRUE (probe.portsMatching ("^Tarvolen:").contains ("Tarvolen:out_1"));
    EXPECT_TRUE (probe.portsMatching ("^JUCEJack:").isEmpty());
}

// A number outside the client's port slots finds no port rather than memory beyond them.
TEST_F (AudioSessionOnJack, TheClientsPortsAreFoundByNumberAndNoneOutsideItsSlots)
{
    auto* device = dynamic_cast<services::JackDevice*> (devices.getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    const auto& client = services::JackDeviceProbe { *device }.client();
    ASSERT_NE (client.inputPort (1), nullptr);
    ASSERT_NE (client.outputPort (0), nullptr);
    EXPECT_STREQ (jack_port_short_name (client.inputPort (1)), "in_2");
    EXPECT_STREQ (jack_port_short_name (client.outputPort (0)), "out_1");
    for (const int outside : { -1, services::JackClient::maxPorts, services::JackClient::maxPorts + 1 })
    {
        SCOPED_TRACE (outside);
        EXPECT_EQ (client.inputPort (outside), nullptr);
        EXPECT_EQ (client.outputPort (outside), nullptr);
    }
}

// A close abandoned while the server is held leaves the client to the library, which may run one more cycle of it
// once the server runs on: that cycle still finds the client's handle, as it did before the close.
TEST_F (AudioSessionOnJack, AClientWhoseCloseWasAbandonedKeepsItsHandleForItsLastCycles)
{
    auto client = services::JackClient::open ("tarvolen-abandoned");
    ASSERT_NE (client, nullptr);
    ASSERT_TRUE (client->activate());
    auto* const handle = client->handle();
    server.pause();
    const bool closed = client->closeWithin (200);
    EXPECT_FALSE (closed) << "a close returned while its server was held";
    EXPECT_EQ (client->handle(), handle) << "the handle went while the library may still call the client";
    server.resume();
    // Left to the process's end, as the program leaves such a client, and reachable from here till then.
    static services::JackClient* const leftToTheEnd = closed ? nullptr : client.release();
    (void) leftToTheEnd;
}

// The synchronous close, as a client goes with the program's JACK type or once its server has gone: the library may run
// a cycle of the client while the close waits for the server, and that cycle still finds the client's handle. The
// cycle here stays a while, looking, while the close starts.
TEST_F (AudioSessionOnJack, AClientBeingClosedKeepsItsHandleForTheCycleThatRunsMeanwhile)
{
    struct LookingCycle : services::JackClient::Audio
    {
        const services::JackClient* client = nullptr;
        std::atomic<int> cycles { 0 };
        std::atomic<bool> looking { false }, handleGone { false };
        // The client's thread: one cycle, once the client runs, looks for 500 ms.
        void process (jack_nframes_t) noexcept override
        {
            if (cycles.fetch_add (1) != 10)
                return;
            looking.store (true);
            for (int waited = 0; waited < 500 && ! handleGone.load(); ++waited)
                if (client->handle() == nullptr)
                    handleGone.store (true);
                else
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    } cycle;
    auto client = services::JackClient::open ("tarvolen-closing");
    ASSERT_NE (client, nullptr);
    cycle.client = client.get();
    client->setAudio (&cycle);
    ASSERT_TRUE (client->activate());
    ASSERT_TRUE (pumpUntil ([&] { return cycle.looking.load(); }, 30000)) << "the client ran no cycle";
    client.reset(); // closes it
    EXPECT_FALSE (cycle.handleGone.load()) << "the handle went while a cycle of the client still ran";
}

// A look at the process's threads (a profiler, the at-rest measurement) tells the audio thread by its name.
TEST_F (AudioSessionOnJack, TheAudioThreadCarriesTheProgramsAudioName)
{
    struct CallingThreadNamed : juce::AudioIODeviceCallback
    {
        std::atomic<bool> named { false };
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            std::array<char, 16> name {};
            prctl (PR_GET_NAME, name.data());
            if (std::strcmp (name.data(), services::JackClient::threadName) == 0)
                named.store (true);
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
    } callback;
    devices.addAudioCallback (&callback);
    EXPECT_TRUE (pumpUntil ([&] { return callback.named.load(); }, 30000))
        << "no call back came on a thread named " << services::JackClient::threadName;
    devices.removeAudioCallback (&callback);
}

TEST_F (AudioSessionOnJack, LatencyIsWhatThePortsReportPlusTheBufferAndTheRigsOwn)
{
    const JackProbe probe;
    const int capture = probe.latencyOf (probe.portsMatching ("^Tarvolen:in_"), JackCaptureLatency);
    const int playback = probe.latencyOf (probe.portsMatching ("^Tarvolen:out_"), JackPlaybackLatency);
    ASSERT_GT (capture + playback, 0) << "the dummy server reports its period on both sides";

    // The ports' latencies leave out the cycle the program computes in.
    road.rig.latency = 48;
    EXPECT_NEAR (session->deviceFigures().latencyMs(), (capture + playback + 128 + 48) * 1000.0 / 48000.0, 1e-9);
}

TEST_F (AudioSessionOnJack, ComesBackOnItsOwnEachTimeItsServerIsRestarted)
{
    const auto confirmed = services::DeviceSignature::of (devices.getCurrentAudioDevice()).text();

    // As a player meets it: the program plays for 2 s after each return before the server goes again.
    for (int restart = 1; restart <= 3; ++restart)
    {
        SCOPED_TRACE (restart);
        server.stop();
        ASSERT_TRUE (pumpUntil ([&] { return session->isLost(); }, 30000));
        EXPECT_TRUE (road.inputMute);
        EXPECT_TRUE (road.outputCut) << "nothing plays to ring out on";

        ASSERT_TRUE (server.start());
        ASSERT_TRUE (pumpUntil ([&] { return ! session->isLost(); }, 60000)) << "back within a minute";
        auto* device = devices.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_TRUE (device->isOpen());
        EXPECT_EQ (services::DeviceSignature::of (device).text(), confirmed);
        EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), 128);
        EXPECT_FALSE (road.inputMute);
        EXPECT_TRUE (pumpUntil ([&] { return device->isPlaying(); }, 30000)) << "not playing";
        const JackProbe probe;
        EXPECT_TRUE (pumpUntil ([&] { return probe.connectionsOf ("Tarvolen:out_1").contains ("system:playback_1"); }, 30000))
            << "the output is not connected to the speakers";
        pumpFor (2000);
        EXPECT_FALSE (session->isLost());
    }
}

// The library goes on with a dying server's last messages after it has told the client of the shutdown, and
// closing the client in the middle can leave the library locked for ever (the program then never comes back):
// the client stays open, and no other client is opened, until the library has finished with it.
TEST_F (AudioSessionOnJack, ADeadServersClientIsClosedOnlyOnceTheLibraryHasFinishedWithIt)
{
    auto* device = dynamic_cast<services::JackDevice*> (devices.getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    services::JackDeviceProbe probe { *device };
    server.stop();
    // The library tells the device on a thread of its own; nothing runs on the message thread meanwhile.
    for (int waited = 0; device->isOpen() && waited < 30000; waited += 10)
        juce::Thread::sleep (10);
    ASSERT_FALSE (device->isOpen());
    ASSERT_NE (probe.shutdownThread(), 0);

    auto* type = devices.getCurrentDeviceTypeObject();
    {
        ShutdownStillRunning shutdown (probe.shutdownThread());
        probe.setShutdownThread (shutdown.kernelId());
        EXPECT_FALSE (services::JackClientKeeper::instance().releaseGone());
        EXPECT_TRUE (probe.hasClient()) << "closed while the library still shut it down";

        // The server back meanwhile: a scan would open a client, at which the library closes the dead one itself.
        ASSERT_TRUE (server.launch());
        ASSERT_TRUE (server.reachedByAnotherProgram());
        type->scanForDevices();
        EXPECT_TRUE (type->getDeviceNames (false).isEmpty()) << "a client opened while the library still shut one down";
        EXPECT_TRUE (probe.hasClient());
    }

    EXPECT_TRUE (services::JackClientKeeper::instance().releaseGone());
    EXPECT_FALSE (probe.hasClient());
    type->scanForDevices();
    EXPECT_TRUE (type->getDeviceNames (false).contains ("system"));
    // And the session comes back to the server on its own.
    ASSERT_TRUE (pumpUntil ([&] { return ! session->isLost(); }, 60000)) << "back within a minute";
    const JackProbe patchbay;
    EXPECT_TRUE (pumpUntil ([&] { return patchbay.connectionsOf ("Tarvolen:out_1").contains ("system:playback_1"); }, 30000))
        << "the output is not connected to the speakers";
}

// A device let go while the client's thread is in the middle of a cycle of it, as when the player chooses another
// interface or the program closes: the cycle ends through the client the device still holds, silencing its outputs,
// and the client stays.
TEST_F (AudioSessionOnJack, ADeviceLetGoInTheMiddleOfACycleLetsTheCycleEndFirst)
{
    auto* device = dynamic_cast<services::JackDevice*> (devices.getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    services::JackDeviceProbe probe { *device };
    // The server holds its cycles meanwhile, so that only the held cycle plays the client's outputs.
    server.pause();
    std::atomic<bool> held { false };
    services::JackDeviceProbe::HeldCycle cycle;
    std::thread thread ([&] { cycle = probe.holdACycleUntilLetGo (held, 128); });
    while (! held.load())
        juce::Thread::yield();
    devices.closeAudioDevice();
    thread.join();
    server.resume();

    EXPECT_TRUE (cycle.deviceWaited) << "the device was let go without waiting for the cycle";
    EXPECT_TRUE (cycle.hadClient) << "the device let go of its client before the cycle had ended";
    EXPECT_TRUE (cycle.outputsSilenced) << "the cycle did not end in silence";
    const JackProbe patchbay;
    EXPECT_TRUE (patchbay.portsMatching ("^Tarvolen:").contains ("Tarvolen:out_1")) << "the client went with the device";
}

// A server that reads the program's output ports while the program is late (jackd's asynchronous mode) takes the
// last whole cycle from them: never what the callback writes into its outputs before it has finished with them,
// which a processor starts with a copy of the input (the dry guitar, louder than the rig).
TEST_F (AudioSessionOnJack, TheOutputPortsHoldOnlyWholeCyclesWhileTheCallbackRenders)
{
    auto* device = dynamic_cast<services::JackDevice*> (devices.getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    struct MarkingCallback : juce::AudioIODeviceCallback
    {
        explicit MarkingCallback (jack_port_t* outputPort) : port (outputPort) {}
        // Each cycle fills its outputs with its own number, and reads the port as a server would mid-cycle.
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                               int frames, const juce::AudioIODeviceCallbackContext&) override
        {
            const auto portHolds = [&] { return static_cast<const float*> (jack_port_get_buffer (port, (jack_nframes_t) frames))[0]; };
            const int cycle = cycles.load();
            const bool wholeBefore = cycle == 0 || portHolds() == (float) cycle;
            for (int c = 0; c < numOutputs; ++c)
                juce::FloatVectorOperations::fill (outputs[c], (float) (cycle + 1), frames);
            if (! wholeBefore || portHolds() == (float) (cycle + 1))
                ++halfDone;
            cycles.store (cycle + 1);
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}

        jack_port_t* const port;
        std::atomic<int> cycles { 0 }, halfDone { 0 };
    } marking (services::JackDeviceProbe { *device }.client().outputPort (0));

    ASSERT_TRUE (device->getActiveOutputChannels()[0]);
    device->stop();
    device->start (&marking);
    const bool ran = pumpUntil ([&] { return marking.cycles.load() >= 50; }, 10000);
    device->stop();
    EXPECT_TRUE (ran) << "the callback ran " << marking.cycles.load() << " cycles";
    EXPECT_EQ (marking.halfDone.load(), 0) << "a port held a cycle not yet rendered, or not the last whole one";
}

// Output held back for a moment leaves a hole: counted by the device, and shown among the setup screen's dropouts of
// the last minute. Held back by the server (stopped for 100 ms), the graph goes on without the program; held back by
// the program (a cycle one and a half cycles long), the synchronous server waits for it and runs its next cycle at
// once, and the long cycle's late end shows the hole. jackd reports both as xruns as well, so that neither rests on
// one of the device's ways of seeing a hole alone; on PipeWire's JACK, which reports neither, the late end is the
// only one (AudioSessionPipeWireJackTests).
TEST_F (AudioSessionOnJack, OutputHeldBackForAMomentCountsAHole)
{
    struct LateCallback : juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            if (const int us = lateByUs.exchange (0); us > 0)
                std::this_thread::sleep_for (std::chrono::microseconds (us));
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}

        std::atomic<int> lateByUs { 0 };
    };
    for (const bool serverHeld : { true, false })
    {
        SCOPED_TRACE (serverHeld ? "the server held" : "the program late");
        auto* device = session->runningDevice();
        ASSERT_NE (device, nullptr);
        LateCallback late;
        devices.addAudioCallback (&late);
        pumpFor (1200); // the screen's count has its first samples
        const int before = device->getXRunCount();
        const int shownBefore = session->deviceFigures().dropoutsInLastMinute();
        if (serverHeld)
        {
            server.pause();
            juce::Thread::sleep (100);
            server.resume();
        }
        else
        {
            const double cycleUs = 1.0e6 * device->getCurrentBufferSizeSamples() / device->getCurrentSampleRate();
            late.lateByUs.store ((int) (1.5 * cycleUs));
        }
        EXPECT_TRUE (pumpUntil ([&] { return device->getXRunCount() > before; }, 10000)) << "the device counted no hole";
        EXPECT_TRUE (pumpUntil ([&] { return session->deviceFigures().dropoutsInLastMinute() > shownBefore; }, 10000))
            << "the screen shows no hole";
        devices.removeAudioCallback (&late);
    }
}

// Cycles of a size the server never told of are played: the device follows the size its cycles run at, whatever its
// library told last. PipeWire's tells of a new size on a thread of its own, which a loaded machine holds back, and a
// figure read meanwhile left a device waiting for cycles of a size that never came, silent after Play.
TEST_F (AudioSessionOnJack, CyclesOfASizeTheServerNeverToldOfArePlayed)
{
    struct LastCycle : juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int samples,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            frames.store (samples);
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}

        std::atomic<int> frames { 0 };
    };
    auto* device = dynamic_cast<services::JackDevice*> (session->runningDevice());
    ASSERT_NE (device, nullptr);
    LastCycle last;
    devices.addAudioCallback (&last);
    const int untold = device->getCurrentBufferSizeSamples() / 2;
    services::JackDeviceProbe probe { *device };
    // The server held, the test's thread runs the client's cycles, at the size nobody told of.
    server.pause();
    juce::Thread::sleep (100); // the client's thread ends a cycle it was in
    const bool played = pumpUntil ([&] {
        probe.runCycle ((jack_nframes_t) untold);
        return last.frames.load() == untold;
    }, 5000);
    server.resume();
    devices.removeAudioCallback (&last);
    EXPECT_TRUE (played) << "cycles of " << untold << " frames stayed silent";
}

// A server that stops answering without a word (hung, or stopped by a signal) takes no device with it at once: its
// device is lost once its cycles have stayed away for the silence limit of 3 s, and found again once it runs on.
TEST_F (AudioSessionOnJack, AServerSilentForThreeSecondsIsLostAndFoundAgainOnceItRunsOn)
{
    session->acceptCurrentSetup(); // Play
    const auto confirmed = services::DeviceSignature::of (devices.getCurrentAudioDevice()).text();
    pumpFor (500);
    ASSERT_FALSE (session->isLost());
    server.pause();
    const auto since = juce::Time::getMillisecondCounter();
    // A message thread that waits on the held server would hold the test with it: the server runs on after 6 s,
    // whatever the test is doing then.
    std::atomic<bool> seen { false };
    std::thread runOn ([&] {
        for (int waited = 0; waited < 6000 && ! seen.load(); waited += 10)
            juce::Thread::sleep (10);
        server.resume();
    });
    const bool lost = pumpUntil ([&] { return session->isLost(); }, 10000);
    const auto lostAfter = (int) (juce::Time::getMillisecondCounter() - since);
    seen.store (true);
    runOn.join();
    ASSERT_TRUE (lost) << "never lost";
    std::cerr << "lost after " << lostAfter << " ms\n";
    // Lost at the session's first look (every 250 ms) past the limit: two looks of margin on either side of that,
    // for a loaded machine, and still short of a limit of 2 s or 4 s.
    EXPECT_GE (lostAfter, 2500);
    EXPECT_LE (lostAfter, 3750);
    EXPECT_TRUE (road.inputMute);

    ASSERT_TRUE (pumpUntil ([&] { return ! session->isLost() && session->runningDevice() != nullptr; }, 30000))
        << "not back within 30 s of the server running on";
    EXPECT_EQ (services::DeviceSignature::of (devices.getCurrentAudioDevice()).text(), confirmed);
    const JackProbe patchbay;
    EXPECT_TRUE (pumpUntil ([&] { return patchbay.connectionsOf ("Tarvolen:out_1").contains ("system:playback_1"); }, 30000))
        << "the output is not connected to the speakers";
}

// A player can always quit, whatever the server does: the program lets its JACK type go (as the device manager does
// at the end) within a second with the server running, held a moment before (the close abandoned), held for longer
// (the client left unclosed) or held past the silence limit. With the server running the client is closed, not left
// to the process's end. The parameter is how long the server is held before the quit, in ms; -1: never.
class AudioSessionQuittingOnJack : public AudioSessionOnJack, public testing::WithParamInterface<int>
{
};

TEST_P (AudioSessionQuittingOnJack, TheJackTypeIsLetGoWithinASecondAndAHealthyServersClientIsClosed)
{
    const int heldMs = GetParam();
    const JackProbe patchbay;
    session.reset();
    devices.closeAudioDevice();
    if (heldMs >= 0)
        server.pause();
    // A quit that waits on the held server would hold the test with it: the server runs on after 8 s whatever the
    // test is doing then.
    std::atomic<bool> quit { false };
    std::thread runOn ([&] {
        for (int waited = 0; waited < 8000 && ! quit.load(); waited += 10)
            juce::Thread::sleep (10);
        server.resume();
    });
    juce::Thread::sleep (std::max (heldMs, 0));
    const auto since = juce::Time::getMillisecondCounter();
    devices.removeAudioDeviceType (devices.getCurrentDeviceTypeObject());
    const auto tookMs = (int) (juce::Time::getMillisecondCounter() - since);
    quit.store (true);
    runOn.join();
    std::cerr << "let go after " << tookMs << " ms\n";
    EXPECT_LE (tookMs, 2500) << "the quit waited on the server";
    if (heldMs < 0)
    {
        patchbay.seeTheServerCatchUp();
        EXPECT_EQ (patchbay.portsMatching ("^Tarvolen").joinIntoString (", "), "") << "the client was left open";
    }
}

INSTANTIATE_TEST_SUITE_P (HeldBeforeTheQuit, AudioSessionQuittingOnJack, testing::Values (-1, 200, 1000, 4000),
                          [] (const testing::TestParamInfo<int>& held) {
                              return held.param < 0 ? std::string ("never") : "for" + std::to_string (held.param) + "ms";
                          });

// Closing a client of a running server can lock the JACK library for ever when another program's client comes or
// goes at that moment: the program keeps the one client it has, through scans and a device let go and made again.
TEST_F (AudioSessionOnJack, TheProgramClosesNoClientOfItsRunningServer)
{
    ClientDepartures departures;
    ASSERT_TRUE (departures.isOpen());
    auto* type = devices.getCurrentDeviceTypeObject();
    for (int scan = 0; scan < 3; ++scan)
        type->scanForDevices();
    EXPECT_TRUE (type->getDeviceNames (false).contains ("system"));
    EXPECT_FALSE (type->getDeviceNames (false).contains ("Tarvolen")) << "the program lists itself";

    devices.closeAudioDevice();
    type->scanForDevices();
    EXPECT_TRUE (type->getDeviceNames (false).contains ("system"));
    devices.restartLastAudioDevice();
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (devices.getCurrentAudioDevice()->isOpen());

    EXPECT_EQ (departures.soFar().joinIntoString (", "), "");
    const JackProbe probe;
    EXPECT_TRUE (pumpUntil ([&] { return probe.connectionsOf ("Tarvolen:out_1").contains ("system:playback_1"); }, 30000))
        << "the new device's output is not connected to the speakers";
}

// One client, "Tarvolen", whatever JUCE does with the type: its start's rate checks make devices beside the open
// one, and a switch of type while a device is open lets it go and makes another.
TEST_F (AudioSessionOnJack, NoClientLeavesAndEveryPortStaysTheProgramsThroughAStartAndATypeSwitch)
{
    const JackProbe probe;
    ClientDepartures departures;
    ASSERT_TRUE (departures.isOpen());
    const auto step = [&] (const char* name, const std::function<void()>& what) {
        SCOPED_TRACE (name);
        what();
        ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
        EXPECT_TRUE (devices.getCurrentAudioDevice()->isOpen());
        EXPECT_EQ (departures.soFar().joinIntoString (", "), "");
        EXPECT_EQ (departures.arrivedSoFar().joinIntoString (", "), "") << "a second client came";
        probe.seeTheServerCatchUp();
        juce::StringArray strays;
        for (const auto& port : probe.portsMatching ("^Tarvolen"))
            if (! port.startsWith ("Tarvolen:"))
                strays.add (port);
        EXPECT_EQ (strays.joinIntoString (", "), "");
        EXPECT_TRUE (pumpUntil ([&] { return probe.connectionsOf ("Tarvolen:out_1").contains ("system:playback_1"); }, 30000));
    };
    step ("the start's initialise", [&] { devices.initialise (2, 2, nullptr, true); });
    step ("a start's initialise with nothing open", [&] {
        devices.closeAudioDevice();
        devices.initialise (2, 2, nullptr, true);
    });
    // Another type of the test's own: ALSA's default may be a sound server's route this test does not run.
    testing_support::FakeAudioWorld other;
    auto fake = std::make_unique<testing_support::FakeDeviceType> (other);
    auto* fakeType = fake.get();
    devices.addAudioDeviceType (std::move (fake));
    step ("a switch to another type and back while open", [&] {
        devices.setCurrentAudioDeviceType (other.typeName, true);
        devices.setCurrentAudioDeviceType ("JACK", true);
    });
    devices.removeAudioDeviceType (fakeType);
}

// Two cards of two clients each, as PipeWire shows a card's sink and source, paired by their ports' aliases: one
// with both of the system's capture names, one with neither, which takes another input only until an interface
// with the chosen one is back. A recorder hears the program meanwhile.
TEST_F (AudioSessionOnJack, AnInterfaceChangeKeepsTheGuitarInputByNameAndOthersConnections)
{
    const OtherJackProgram cardSink ("tarvolen-card", {}, { "playback_1", "playback_2" }, "tarvolen-card");
    const OtherJackProgram cardSource ("tarvolen-card-7", { "capture_1", "capture_2" }, {}, "tarvolen-card");
    const OtherJackProgram otherSink ("tarvolen-other", {}, { "playback_L", "playback_R" }, "tarvolen-other");
    const OtherJackProgram otherSource ("tarvolen-other-9", { "capture_L", "capture_R" }, {}, "tarvolen-other");
    const OtherJackProgram recorder ("tarvolen-recorder", {}, { "in" });
    ASSERT_TRUE (cardSink.isOpen() && cardSource.isOpen() && otherSink.isOpen() && otherSource.isOpen() && recorder.isOpen());
    const JackProbe probe;
    session->searchAgain();
    session->interfaceChoices().chooseInput (1);
    ASSERT_TRUE (probe.connect ("Tarvolen:out_1", "tarvolen-recorder:in"));

    const auto choiceOf = [&] (const char* name) {
        const auto& choices = session->interfaceChoices().list();
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i].outputName == name && choices[i].inputName == name)
                return (int) i;
        return -1;
    };
    struct Step { const char* interface; const char* guitar; const char* source; bool told; };
    for (const auto& step : { Step { "tarvolen-card", "capture_2", "tarvolen-card-7:capture_2", false },
                              Step { "system", "capture_2", "system:capture_2", false },
                              Step { "tarvolen-other", "capture_L", "tarvolen-other-9:capture_L", true },
                              Step { "system", "capture_2", "system:capture_2", false } })
    {
        SCOPED_TRACE (step.interface);
        const int choice = choiceOf (step.interface);
        ASSERT_GE (choice, 0) << "the card's two clients are not one interface";
        session->interfaceChoices().choose (choice, [] (const juce::StringArray&) { return 0; });
        auto* device = devices.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getInputChannelNames()[device->getActiveInputChannels().findNextSetBit (0)], step.guitar);
        EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 1);
        EXPECT_EQ (session->getNotice() == services::AudioSession::Notice::inputNotOnInterface, step.told);
        probe.seeTheServerCatchUp();
        EXPECT_TRUE (probe.connectionsOf ("Tarvolen:out_1").contains ("tarvolen-recorder:in"))
            << "the player's connection to another program was dropped";
        auto heard = probe.connectionsOf ("Tarvolen:in_1");
        heard.addArray (probe.connectionsOf ("Tarvolen:in_2"));
        EXPECT_EQ (heard.joinIntoString (", "), step.source) << "only the guitar input is the program's";
    }
}

// A card whose ports leave a running server: its device says so at once, as an error to its callbacks, while it is
// still open on a server that is well, and the session loses the interface, cuts, and takes the card back once its
// ports return, the output still cut until Play.
TEST_F (AudioSessionOnJack, ACardWhosePortsGoIsToldGoneAtOnceAndTakenBackWhenTheyReturn)
{
    const auto plugIn = [] {
        return std::make_pair (std::make_unique<OtherJackProgram> ("tarvolen-card", juce::StringArray(),
                                                                   juce::StringArray { "playback_1", "playback_2" }, "tarvolen-card"),
                               std::make_unique<OtherJackProgram> ("tarvolen-card-7", juce::StringArray { "capture_1", "capture_2" },
                                                                   juce::StringArray(), "tarvolen-card"));
    };
    auto card = plugIn();
    ASSERT_TRUE (card.first->isOpen() && card.second->isOpen());
    session->searchAgain();
    const auto& choices = session->interfaceChoices().list();
    const auto chosen = std::find_if (choices.begin(), choices.end(), [] (const auto& c) { return c.outputName == "tarvolen-card"; });
    ASSERT_NE (chosen, choices.end()) << "the card is not offered";
    session->interfaceChoices().choose ((int) (chosen - choices.begin()), [] (const juce::StringArray&) { return 0; });
    testing_support::confirmOnSetupScreen (*session, road);
    ASSERT_EQ (session->runningDevice() != nullptr ? session->runningDevice()->getName() : juce::String(), "tarvolen-card");

    // What the device's callbacks hear, and the device's state as they hear it.
    struct Listener : juce::AudioIODeviceCallback
    {
        juce::AudioDeviceManager& devices;
        explicit Listener (juce::AudioDeviceManager& manager) : devices (manager) {}
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                               const juce::AudioIODeviceCallbackContext&) override {}
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
        void audioDeviceError (const juce::String&) override
        {
            auto* jack = dynamic_cast<services::JackDevice*> (devices.getCurrentAudioDevice());
            toldOpenAndGone = jack != nullptr && jack->isOpen() && jack->isInterfaceGone();
            told = true;
        }
        bool told = false, toldOpenAndGone = false;
    } listener (devices);
    devices.addAudioCallback (&listener);

    // "At once" is the server's port notice, its thread woken on a loaded machine: a second, not the server's wait.
    constexpr int atOnceMs = 1000;
    card = {}; // the cable pulled
    const bool told = pumpUntil ([&] { return listener.told; }, atOnceMs);
    devices.removeAudioCallback (&listener);
    EXPECT_TRUE (told) << "the device did not tell of its interface's going within " << atOnceMs << " ms";
    EXPECT_TRUE (listener.toldOpenAndGone) << "not told as a state of its own, open on a server that runs";
    ASSERT_TRUE (pumpUntil ([&] { return session->isLost(); }, atOnceMs)) << "the interface not lost within " << atOnceMs << " ms of its telling";
    EXPECT_FALSE (session->isServerAway());
    EXPECT_EQ (session->runningDevice(), nullptr) << "its figures still shown";
    EXPECT_TRUE (road.inputMute);
    EXPECT_TRUE (road.outputCut) << "nothing plays to ring out on";

    card = plugIn();
    ASSERT_TRUE (pumpUntil ([&] { return ! session->isLost(); }, 60000)) << "the card never taken back";
    EXPECT_TRUE (session->isBackAwaitingPlay());
    EXPECT_FALSE (road.inputMute);
    EXPECT_TRUE (road.outputCut) << "the output sounds before Play";
    const JackProbe probe;
    EXPECT_TRUE (pumpUntil ([&] { return probe.connectionsOf ("Tarvolen:out_1").contains ("tarvolen-card:playback_1"); }, 30000))
        << "the output is not connected to the card again";
}

TEST_F (AudioSessionOnJack, OnlyTheChosenInputIsActiveWhateverThePatchbayConnects)
{
    const JackProbe probe;
    // The device's active inputs as bits; -1 while there is no device (one lost in the middle fails the test here).
    const auto activeInputs = [this] {
        auto* device = devices.getCurrentAudioDevice();
        return device != nullptr ? device->getActiveInputChannels().toInteger() : -1;
    };
    ASSERT_TRUE (pumpUntil ([&] {
        return services::AudioSessionProbe { *session }.hasSeenTheCurrentDevice()
            && activeInputs() == 0b1;
    }, 30000)) << "the session keeps the first input only";
    probe.seeTheServerCatchUp();
    EXPECT_EQ (probe.connectionsOf ("Tarvolen:in_1"), juce::StringArray ("system:capture_1"));

    // A patchbay connection to the other port opens nothing.
    ASSERT_TRUE (probe.connect ("system:capture_2", "Tarvolen:in_2"));
    pumpFor (300);
    EXPECT_EQ (activeInputs(), 0b1);

    // Input 2, then input 1 again: each is the only one connected, and the choice stays.
    struct Step { int channel; const char* port; const char* capture; };
    for (const auto& step : { Step { 1, "Tarvolen:in_2", "system:capture_2" }, Step { 0, "Tarvolen:in_1", "system:capture_1" } })
    {
        SCOPED_TRACE (step.port);
        session->interfaceChoices().chooseInput (step.channel);
        // Something plugged into the other port meanwhile.
        ASSERT_TRUE (probe.connect ("system:capture_1", ("Tarvolen:in_" + juce::String (2 - step.channel)).toRawUTF8()));
        EXPECT_TRUE (pumpUntil ([&] {
            return activeInputs() == 1 << step.channel
                && probe.connectionsOf (step.port) == juce::StringArray (step.capture);
        }, 30000)) << "the chosen input never stood alone";
        probe.seeTheServerCatchUp();
        EXPECT_EQ (activeInputs(), 1 << step.channel);
        EXPECT_EQ (probe.connectionsOf (step.port), juce::StringArray (step.capture));
        session->acceptCurrentSetup(); // Play
        EXPECT_EQ (settings.getIntValue (services::settingKeys::audioInputChannel, -1), step.channel);
    }
}

TEST_F (AudioSessionOnJack, ConnectionsThePlayerMadeToAnotherProgramSurviveAnInputChange)
{
    const OtherJackProgram recorder;
    ASSERT_TRUE (recorder.isOpen());
    const JackProbe probe;
    ASSERT_TRUE (probe.connect ("Tarvolen:out_1", "tarvolen-recorder:in"));
    ASSERT_TRUE (probe.connect ("tarvolen-recorder:out", "Tarvolen:in_1"));
    auto* device = devices.getCurrentAudioDevice();

    // Input 2, then input 1 again: the program's own connection follows the choice, the player's stay.
    const auto connections = [&probe] (const char* port) {
        auto names = probe.connectionsOf (port);
        names.sort (false);
        return names.joinIntoString (", ");
    };
    struct Step { int channel; const char* in1; const char* in2; };
    for (const auto& step : { Step { 1, "tarvolen-recorder:out", "system:capture_2" },
                              Step { 0, "system:capture_1, tarvolen-recorder:out", "" } })
    {
        SCOPED_TRACE (step.channel);
        session->interfaceChoices().chooseInput (step.channel);
        // Once the session has seen the device as it now is, and again after its next evaluation: what the
        // device's start and the session's own look at it do later must not undo the connections either.
        ASSERT_TRUE (pumpUntil ([&] { return services::AudioSessionProbe { *session }.hasSeenTheCurrentDevice(); }, 30000));
        for (const auto* when : { "once seen", "after the next evaluation" })
        {
            SCOPED_TRACE (when);
            probe.seeTheServerCatchUp();
            EXPECT_EQ (devices.getCurrentAudioDevice(), device) << "the same device, so the same client";
            EXPECT_EQ (device->getActiveInputChannels().toInteger(), 1 << step.channel);
            EXPECT_EQ (connections ("Tarvolen:out_1"), "system:playback_1, tarvolen-recorder:in");
            EXPECT_EQ (connections ("Tarvolen:out_2"), "system:playback_2");
            EXPECT_EQ (connections ("Tarvolen:in_1"), step.in1);
            EXPECT_EQ (connections ("Tarvolen:in_2"), step.in2);
            services::AudioSessionProbe { *session }.evaluatePending(); // the evaluation the device's start asked for, if still waiting
            services::AudioSessionProbe { *session }.tick(); // and the one its timer makes
        }
    }
}

/** The server runs at the size another program left it at (here the server's own 128): a start asks it for the
    size the player confirmed, which the holder's saved state leaves out. */
TEST (AudioSessionStartingOnJack, AsksTheServerForTheConfirmedBufferSize)
{
    const juce::String serverName = "tarvolen-jack-size-" + juce::String ((int) getpid());
    const ServerChoice choice { serverName };
    PrivateJackServer server { serverName };
    if (! runsOrGiveUp (server.start()))
        return;
    testing_support::ProgramStart start ("system", "capture_1,capture_2", "playback_1,playback_2");
    auto* device = start.session->runningDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "system");
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (start.session->getNotice(), services::AudioSession::Notice::none);
}
} // namespace
