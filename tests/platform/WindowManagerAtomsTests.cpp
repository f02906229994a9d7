// The window manager's names are held on a connection of their own while the program starts: its X server going
// away meanwhile must not end the program when the names are let go (Xlib's own way is to end the process).
#include "platform/WindowManagerAtoms.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** A private Xvfb; its display number, or -1 when it did not start. */
struct PrivateXvfb
{
    pid_t pid = -1;
    int display = -1;

    PrivateXvfb()
    {
        int numbers[2];
        if (::pipe (numbers) != 0)
            return;
        pid = ::fork();
        if (pid == 0)
        {
            ::close (numbers[0]);
            const auto fd = std::to_string (numbers[1]);
            ::execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "320x240x24", nullptr);
            ::_exit (127);
        }
        ::close (numbers[1]);
        char text[16] = {};
        if (pid > 0 && ::read (numbers[0], text, sizeof (text) - 1) > 0)
            display = std::atoi (text);
        ::close (numbers[0]);
    }
    void kill()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
            pid = -1;
        }
    }
    ~PrivateXvfb() { kill(); }
};

TEST (WindowManagerAtoms, LettingGoOfTheNamesAfterTheServerWentEndsNothing)
{
    PrivateXvfb server;
    ASSERT_GE (server.display, 0) << "Xvfb did not start";
    int held[2], goOn[2];
    ASSERT_EQ (::pipe (held), 0);
    ASSERT_EQ (::pipe (goOn), 0);
    const pid_t program = ::fork();
    if (program == 0)
    {
        ::setenv ("DISPLAY", (":" + std::to_string (server.display)).c_str(), 1);
        // As the program's watch of its display does (DisplayLoss.h): a connection found broken is told, not ended on.
        XSetIOErrorHandler ([] (Display*) { return 0; });
        {
            const platform::WindowManagerAtoms names;
            char byte = 1;
            (void) ! ::write (held[1], &byte, 1);
            (void) ! ::read (goOn[0], &byte, 1);
        }
        ::_exit (0);
    }
    char byte = 0;
    ASSERT_EQ (::read (held[0], &byte, 1), 1);
    server.kill();
    ASSERT_EQ (::write (goOn[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ (::waitpid (program, &status, 0), program);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0)
        << "the program ended with " << (WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status));
}
} // namespace
