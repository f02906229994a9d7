/*
 * Checks the JACK and PipeWire probes against sockets the test opens itself. Environment variables
 * first give the servers names and folders made from the process id; each row then asks its probe
 * three times: before its socket exists, while it listens, and after it stops.
 */
#include "platform/AudioServerSockets.h"

#include "tests/support/EnvironmentVariable.h"
#include "tests/support/ListeningSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using testcat::ListeningSocket;
using testcat::EnvironmentVariable;

TEST (AudioServerSockets, AServerAnswersWhileItListensAndNotOnceOnlyItsSocketFileIsLeft)
{
    const auto unique = "tarvolen-sockets-" + std::to_string (::getpid());
    const auto folder = std::string (::testing::TempDir()) + unique;
    // A folder left by an earlier process with the same id is accepted; any other failure ends the
    // test.
    ASSERT_TRUE (::mkdir (folder.c_str(), 0700) == 0 || errno == EEXIST);
    const EnvironmentVariable server ("JACK_DEFAULT_SERVER", unique);
    const EnvironmentVariable runtime ("PIPEWIRE_RUNTIME_DIR", folder);
    const EnvironmentVariable remote ("PIPEWIRE_REMOTE", "tarvolen-remote");
    const EnvironmentVariable userRuntime ("XDG_RUNTIME_DIR", folder);

    struct Case
    {
        const char* name;
        std::string path;
        bool (*answers)();
    };
    const auto uid = std::to_string (::getuid());
    // This path is one folder deeper than the others. The parent's mkdir result is ignored because
    // it may already exist; were it missing, the nested mkdir would fail and the assertion end the
    // test.
    const auto jackd1Folder = "/dev/shm/jack-" + uid + "/" + unique;
    ::mkdir (("/dev/shm/jack-" + uid).c_str(), 0700);
    ASSERT_TRUE (::mkdir (jackd1Folder.c_str(), 0700) == 0 || errno == EEXIST);
    for (const auto& c : { Case { "jackd2", "/dev/shm/jack_" + unique + "_" + uid + "_0", platform::jackdAnswers },
                           Case { "jackd2 in the runtime folder", folder + "/jack_" + unique + "_" + uid + "_0", platform::jackdAnswers },
                           Case { "jackd1", jackd1Folder + "/jack_0", platform::jackdAnswers },
                           Case { "PipeWire", folder + "/tarvolen-remote", platform::pipeWireAnswers } })
    {
        SCOPED_TRACE (c.name);
        // The jackd rows share one probe, so this also fails if an earlier row's socket still
        // answers.
        EXPECT_FALSE (c.answers()) << "no server, no socket";
        ListeningSocket listener (c.path);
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
