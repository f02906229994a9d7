#include "platform/AudioServerSockets.h"

#include "platform/JackServerName.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform
{
namespace
{
std::string environment (const char* name, const std::string& otherwise = {})
{
    const char* value = std::getenv (name);
    return value != nullptr && *value != '\0' ? value : otherwise;
}

bool answers (const std::string& path)
{
    sockaddr_un address {};
    if (path.empty() || path.size() >= sizeof (address.sun_path))
        return false;
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, path.c_str(), sizeof (address.sun_path) - 1);
    const bool connected = ::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    ::close (fd);
    return connected;
}
} // namespace

bool jackdAnswers()
{
    // jackd2 names its request socket after the server and the user, in /dev/shm (in the user's runtime folder where
    // it is built to keep it there); jackd1 (still packaged) keeps it in a folder per user and server.
    const auto uid = std::to_string (::getuid());
    const auto user = std::getenv ("JACK_PROMISCUOUS_SERVER") != nullptr ? std::string() : uid + "_";
    const auto socket = "/jack_" + jackServerName() + "_" + user + "0";
    const auto runtime = environment ("XDG_RUNTIME_DIR");
    return answers ("/dev/shm" + socket) || (! runtime.empty() && answers (runtime + socket))
        || answers ("/dev/shm/jack-" + uid + "/" + jackServerName() + "/jack_0");
}

bool pipeWireAnswers()
{
    const auto remote = environment ("PIPEWIRE_REMOTE", "pipewire-0");
    if (remote.front() == '/')
        return answers (remote);
    const auto folder = environment ("PIPEWIRE_RUNTIME_DIR",
                                     environment ("XDG_RUNTIME_DIR", "/run/user/" + std::to_string (::getuid())));
    return answers (folder + "/" + remote);
}
} // namespace platform
