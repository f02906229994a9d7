// The session against a real JACK server of the test's own: the name and latency a patchbay sees, and the server
// stopped and started again under it as a crashed or restarted server would be (JUCE's JACK device closes itself
// and stays the manager's current device).
#include "tests/rig/model/MessageLoop.h"
#include "tests/rig/services/SessionHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <jack/jack.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
using testcat::pumpUntil;
using testing_support::FakeProcessor;

/** A dummy JACK server under a name of this test's own, so that stopping it disturbs no other test. */
class PrivateJackServer
{
public:
    explicit PrivateJackServer (juce::String serverName) : name (std::move (serverName)) {}
    ~PrivateJackServer() { stop(); }

    bool start()
    {
        const char* argv[] = { "jackd", "-S", "-t", "10000", "-n", name.toRawUTF8(), "-d", "dummy", "-r", "48000",
                               "-p", "128", nullptr };
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init (&quiet);
        posix_spawn_file_actions_addopen (&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&quiet, 2, "/dev/null", O_WRONLY, 0);
        const int failed = posix_spawnp (&pid, "jackd", &quiet, nullptr, const_cast<char**> (argv), environ);
        posix_spawn_file_actions_destroy (&quiet);
        if (failed != 0)
        {
            pid = -1;
            return false;
        }
        // Ready once a client can see its ports: within 15 s, as a sanitized run on two busy cores may need.
        auto jack = std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
        for (int attempt = 0; attempt < 300; ++attempt)
        {
            jack->scanForDevices();
            if (jack->getDeviceNames (false).contains ("system"))
                return true;
            juce::Thread::sleep (50);
        }
        return false;
    }

    /** As a player stops it: SIGTERM, then waits for it to be gone. */
    void stop()
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGTERM);
        int status = 0;
        waitpid (pid, &status, 0);
        pid = -1;
    }

private:
    juce::String name;
    pid_t pid = -1;
};

/** Points JACK's clients at another server while it lives. */
struct ServerChoice
{
    explicit ServerChoice (const juce::String& name) { setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1); }
    ~ServerChoice()
    {
        if (saved.isNotEmpty())
            setenv ("JACK_DEFAULT_SERVER", saved.toRawUTF8(), 1);
        else
            unsetenv ("JACK_DEFAULT_SERVER");
    }
    const juce::String saved = juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {});
};

/** What a patchbay sees of the server: a client of its own that looks at the ports and their latencies. */
class JackProbe
{
public:
    JackProbe() : client (jack_client_open ("tarvolen-probe", JackNoStartServer, nullptr)) {}
    ~JackProbe()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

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
    jack_client_t* client;
};

/** A JACK server of the test's own, a device manager on it and a session that has confirmed its device. */
class AudioSessionOnJack : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! server.start())
        {
            if (juce::SystemStats::getEnvironmentVariable ("TARVOLEN_EXPECT_JACK", {}).isNotEmpty())
                FAIL() << "could not start a JACK server of the test's own";
            GTEST_SKIP() << "jackd is not installed";
        }
        devices.setCurrentAudioDeviceType ("JACK", true);
        // A new server can refuse a client for a moment on a loaded machine: the device type then lists no device,
        // so it looks again before the device is asked for again.
        juce::String error;
        for (int attempt = 0; attempt < 100 && devices.getCurrentAudioDevice() == nullptr; ++attempt)
        {
            if (attempt > 0)
            {
                juce::Thread::sleep (100);
                if (auto* type = devices.getCurrentDeviceTypeObject())
                    type->scanForDevices();
            }
            error = devices.initialise (2, 2, nullptr, true);
        }
        ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << error;
        session = std::make_unique<rig::AudioSession> (devices, processor.link(), settings, [] {});
        session->confirmCurrent();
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
    FakeProcessor processor;
    juce::TemporaryFile settingsFile { ".settings" };
    juce::PropertiesFile settings { settingsFile.getFile(), {} };
    std::unique_ptr<rig::AudioSession> session;
};

TEST_F (AudioSessionOnJack, ThePatchbaySeesTheProgramByItsName)
{
    const JackProbe probe;
    EXPECT_TRUE (probe.portsMatching ("^Tarvolen:").contains ("Tarvolen:out_1"));
    EXPECT_TRUE (probe.portsMatching ("^JUCEJack:").isEmpty());
}

TEST_F (AudioSessionOnJack, LatencyIsWhatTheServerReportsPlusTheRigsOwn)
{
    const JackProbe probe;
    const int capture = probe.latencyOf (probe.portsMatching ("^Tarvolen:in_"), JackCaptureLatency);
    const int playback = probe.latencyOf (probe.portsMatching ("^Tarvolen:out_"), JackPlaybackLatency);
    ASSERT_GT (capture + playback, 0) << "the dummy server reports its period on both sides";

    processor.rig.latency = 48;
    EXPECT_NEAR (session->getLatencyMs(), (capture + playback + 48) * 1000.0 / 48000.0, 1e-9);
}

TEST_F (AudioSessionOnJack, ComesBackOnItsOwnEachTimeItsServerIsRestarted)
{
    const auto confirmed = rig::AudioSession::signatureOf (devices.getCurrentAudioDevice());

    for (int restart = 1; restart <= 3; ++restart)
    {
        SCOPED_TRACE (restart);
        server.stop();
        ASSERT_TRUE (pumpUntil ([&] { return session->lost.load(); }, 5000));
        EXPECT_TRUE (processor.inputMute);

        ASSERT_TRUE (server.start());
        ASSERT_TRUE (pumpUntil ([&] { return ! session->lost; }, 10000)) << "back within 10 s";
        auto* device = devices.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_TRUE (device->isOpen());
        EXPECT_EQ (rig::AudioSession::signatureOf (device), confirmed);
        EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), 128);
        EXPECT_FALSE (processor.inputMute);
        pumpUntil ([&] { return device->isPlaying(); }, 2000);
        EXPECT_TRUE (device->isPlaying());
    }
}
} // namespace
