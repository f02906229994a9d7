#include "platform/AudioServerSockets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
/** A server's listening socket at `path`; closed, it leaves its file behind, as a server that stopped does. */
class Listener
{
public:
    explicit Listener (const std::string& socketPath) : path (socketPath)
    {
        ::unlink (path.c_str());
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, path.c_str(), sizeof (address.sun_path) - 1);
        fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        listening = ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0 && ::listen (fd, 4) == 0;
    }
    ~Listener()
    {
        stop();
        ::unlink (path.c_str());
    }
    void stop()
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }
    bool listening = false;

private:
    std::string path;
    int fd = -1;
};

/** Sets an environment variable for the test's time, and puts back what was there. */
class Variable
{
public:
    Variable (const char* variableName, const std::string& value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            before = old;
        had = std::getenv (name) != nullptr;
        ::setenv (name, value.c_str(), 1);
    }
    ~Variable()
    {
        if (had)
            ::setenv (name, before.c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::string before;
    bool had = false;
};

TEST (AudioServerSockets, AServerAnswersWhileItListensAndNotOnceOnlyItsSocketFileIsLeft)
{
    const auto unique = "tarvolen-sockets-" + std::to_string (::getpid());
    const auto folder = std::string (::testing::TempDir()) + unique;
    ASSERT_TRUE (::mkdir (folder.c_str(), 0700) == 0 || errno == EEXIST);
    const Variable server ("JACK_DEFAULT_SERVER", unique);
    const Variable runtime ("PIPEWIRE_RUNTIME_DIR", folder);
    const Variable remote ("PIPEWIRE_REMOTE", "tarvolen-remote");
    const Variable userRuntime ("XDG_RUNTIME_DIR", folder);

    struct Case
    {
        const char* name;
        std::string path;
        bool (*answers)();
    };
    const auto uid = std::to_string (::getuid());
    const auto jackd1Folder = "/dev/shm/jack-" + uid + "/" + unique;
    ::mkdir (("/dev/shm/jack-" + uid).c_str(), 0700);
    ASSERT_TRUE (::mkdir (jackd1Folder.c_str(), 0700) == 0 || errno == EEXIST);
    for (const auto& c : { Case { "jackd2", "/dev/shm/jack_" + unique + "_" + uid + "_0", platform::jackdAnswers },
                           Case { "jackd2 in the runtime folder", folder + "/jack_" + unique + "_" + uid + "_0", platform::jackdAnswers },
                           Case { "jackd1", jackd1Folder + "/jack_0", platform::jackdAnswers },
                           Case { "PipeWire", folder + "/tarvolen-remote", platform::pipeWireAnswers } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (c.answers()) << "no server, no socket";
        Listener listener (c.path);
        ASSERT_TRUE (listener.listening);
        EXPECT_TRUE (c.answers());
        listener.stop();
        EXPECT_FALSE (c.answers()) << "a stopped server's socket file answered";
    }
    ::rmdir (folder.c_str());
    ::rmdir (jackd1Folder.c_str());
    ::rmdir (("/dev/shm/jack-" + uid).c_str());
}
} // namespace
