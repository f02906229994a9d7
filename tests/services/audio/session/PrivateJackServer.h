#pragma once

#include "services/audio/jack/JackDeviceType.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support
{
/** Gives this process a /dev/shm of its own where the system lets it (as root), made before any thread starts (a
    test file's static object): JACK's servers and clients meet there, and libjack keeps there, per user only, the
    metadata database that every server deletes as it stops, under any client being opened meanwhile (which then
    crashes), and the socket a client is told its news on, named after the client alone. Test processes side by
    side, each with servers of its own, would otherwise break each other's clients. Elsewhere the tests share the
    machine's, as the test command runs them one at a time. */
struct OwnSharedMemory
{
    OwnSharedMemory()
    {
        if (unshare (CLONE_NEWNS) == 0 && mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
            mount ("tarvolen-jack-tests", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777");
    }
};

/** Runs the program `argv[0]` with its output thrown away: its process id, or -1 when it could not be started.
    It is killed with this process, so that a test that crashes or is killed leaves no server behind: SIGKILL, as
    a server whose client died without closing can hang on SIGTERM. */
inline pid_t runQuietly (const char* const* argv)
{
    int started[2];
    if (pipe2 (started, O_CLOEXEC) != 0)
        return -1;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
    {
        // Only calls that are safe between fork and exec in a process with threads.
        prctl (PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit (127);
        if (const int quiet = open ("/dev/null", O_WRONLY); quiet >= 0)
        {
            dup2 (quiet, 1);
            dup2 (quiet, 2);
        }
        execvp (argv[0], const_cast<char* const*> (argv));
        const int error = errno;
        [[maybe_unused]] const auto written = write (started[1], &error, sizeof error);
        _exit (127);
    }
    close (started[1]);
    // The pipe closes without a word once the program runs: its end was closed by exec.
    int error = 0;
    const bool execFailed = pid > 0 && read (started[0], &error, sizeof error) == (ssize_t) sizeof error;
    close (started[0]);
    if (pid > 0 && execFailed)
        waitpid (pid, nullptr, 0);
    return pid > 0 && ! execFailed ? pid : -1;
}

/** A dummy JACK server under a name of this test's own, so that stopping it disturbs no other test. */
class PrivateJackServer
{
public:
    explicit PrivateJackServer (juce::String serverName) : name (std::move (serverName)) {}
    ~PrivateJackServer() { stop(); }

    /** Starts the server and waits until the program's JACK type lists its ports. */
    bool start() { return launch() && awaitPorts(); }

    /** Starts the server without waiting for it. */
    bool launch()
    {
        const char* argv[] = { "jackd", "-S", "-t", "10000", "-n", name.toRawUTF8(), "-d", "dummy", "-r", "48000",
                               "-p", "128", nullptr };
        pid = runQuietly (argv);
        return pid > 0;
    }

    /** Whether another program, here jack_lsp, reaches the server within 15 s: no client of this process is
        opened to ask. */
    bool reachedByAnotherProgram() const
    {
        const char* argv[] = { "jack_lsp", nullptr };
        for (int attempt = 0; attempt < 60; ++attempt)
        {
            int status = -1;
            if (const pid_t lister = runQuietly (argv); lister > 0 && waitpid (lister, &status, 0) == lister
                                                         && WIFEXITED (status) && WEXITSTATUS (status) == 0)
                return true;
            juce::Thread::sleep (250);
        }
        return false;
    }

    /** Holds it where it stands, as a hung server or one the system set aside: no cycle runs, no request is answered. */
    void pause() const
    {
        if (pid > 0)
            ::kill (pid, SIGSTOP);
    }
    /** Lets a held server run on. */
    void resume() const
    {
        if (pid > 0)
            ::kill (pid, SIGCONT);
    }

    /** As a player stops it: SIGTERM, then waits for it to be gone. */
    void stop()
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGTERM);
        resume(); // a held server ends only once it runs
        int status = 0;
        waitpid (pid, &status, 0);
        pid = -1;
    }

private:
    bool awaitPorts()
    {
        // Ready once a client can see its ports: within 15 s, as a sanitized run on two busy cores may need.
        services::JackDeviceType jack ("tarvolen-probe");
        for (int attempt = 0; attempt < 300; ++attempt)
        {
            jack.scanForDevices();
            if (jack.getDeviceNames (false).contains ("system"))
                return true;
            juce::Thread::sleep (50);
        }
        return false;
    }

    juce::String name;
    pid_t pid = -1;
};

/** Whether a JACK server of the test's own `started`; when not, the test fails (fatally: a fixture's test body is
    not run) where the run promised jackd (TARVOLEN_EXPECT_JACK), and is skipped elsewhere. The caller returns at
    false. */
inline bool runsOrGiveUp (bool started)
{
    if (started)
        return true;
    if (juce::SystemStats::getEnvironmentVariable ("TARVOLEN_EXPECT_JACK", {}).isNotEmpty())
        [] { FAIL() << "could not start a JACK server of the test's own"; }();
    else
        [] { GTEST_SKIP() << "jackd is not installed"; }();
    return false;
}

/** Points JACK's clients at another server while it lives. */
struct ServerChoice
{
    explicit ServerChoice (const juce::String& serverName) : name (serverName)
    {
        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    }
    ~ServerChoice()
    {
        if (saved.isNotEmpty())
            setenv ("JACK_DEFAULT_SERVER", saved.toRawUTF8(), 1);
        else
            unsetenv ("JACK_DEFAULT_SERVER");
    }
    const juce::String name;
    const juce::String saved = juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {});
};
} // namespace testing_support
