// The session against a real JACK server of the test's own, stopped and started again under it as a crashed or
// restarted server would be: JUCE's JACK device closes itself and stays the manager's current device.
#include "tests/rig/model/MessageLoop.h"
#include "tests/rig/services/SessionHarness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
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
        // Ready once a client can see its ports.
        auto jack = std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
        for (int attempt = 0; attempt < 100; ++attempt)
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

TEST (AudioSessionOnJack, ComesBackOnItsOwnEachTimeItsServerIsRestarted)
{
    const bool expected = juce::SystemStats::getEnvironmentVariable ("TARVOLEN_EXPECT_JACK", {}).isNotEmpty();
    const auto serverName = "tarvolen-restart-" + juce::String ((int) getpid());
    const ServerChoice choice (serverName);
    PrivateJackServer server (serverName);
    if (! server.start())
    {
        if (expected)
            FAIL() << "could not start a JACK server of the test's own";
        GTEST_SKIP() << "jackd is not installed";
    }

    juce::AudioDeviceManager devices;
    devices.setCurrentAudioDeviceType ("JACK", true);
    devices.initialise (2, 2, nullptr, true);
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);

    FakeProcessor processor;
    juce::TemporaryFile settingsFile { ".settings" };
    juce::PropertiesFile settings { settingsFile.getFile(), {} };
    rig::AudioSession session { devices, processor.link(), settings, [] {} };
    session.confirmCurrent();
    const auto confirmed = rig::AudioSession::signatureOf (devices.getCurrentAudioDevice());

    for (int restart = 1; restart <= 3; ++restart)
    {
        SCOPED_TRACE (restart);
        server.stop();
        ASSERT_TRUE (pumpUntil ([&] { return session.lost.load(); }, 5000));
        EXPECT_TRUE (processor.inputMute);

        ASSERT_TRUE (server.start());
        ASSERT_TRUE (pumpUntil ([&] { return ! session.lost; }, 10000)) << "back within 10 s";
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
    devices.closeAudioDevice();
}
} // namespace
