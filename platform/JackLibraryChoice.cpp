#include "platform/JackLibraryChoice.h"

#include "platform/JackServerName.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform
{
namespace
{
// Set in the restarted program's environment (and so its children's): whatever its library, it stays.
constexpr const char* restartedMark = "TARVOLEN_JACK_LIBRARY_CHOSEN";
// Where pipewire-jack installs its libjack: Debian's multiarch folder, else Fedora's and the like.
constexpr const char* pipeWireJackFolders[] = { TARVOLEN_PIPEWIRE_JACK_FOLDER, "/usr/lib64/pipewire-0.3/jack",
                                                "/usr/lib/pipewire-0.3/jack" };

std::string environment (const char* name, const std::string& otherwise = {})
{
    const char* value = std::getenv (name);
    return value != nullptr && *value != '\0' ? value : otherwise;
}

/** Whether a server listens on the local socket `path`: a connection is taken and let go at once. */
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

/** jackd's request socket for the server a JACK client would reach. */
std::string jackdSocket()
{
    const auto server = jackServerName();
    const auto user = std::getenv ("JACK_PROMISCUOUS_SERVER") != nullptr ? std::string() : std::to_string (::getuid()) + "_";
    return "/dev/shm/jack_" + server + "_" + user + "0";
}

/** The socket a PipeWire client would reach, as libpipewire finds it. */
std::string pipeWireSocket()
{
    const auto remote = environment ("PIPEWIRE_REMOTE", "pipewire-0");
    if (remote.front() == '/')
        return remote;
    const auto folder = environment ("PIPEWIRE_RUNTIME_DIR",
                                     environment ("XDG_RUNTIME_DIR", "/run/user/" + std::to_string (::getuid())));
    return folder + "/" + remote;
}

std::string installedPipeWireJackFolder()
{
    for (const char* folder : pipeWireJackFolders)
    {
        struct stat info {};
        if (::stat ((std::string (folder) + "/libjack.so.0").c_str(), &info) == 0)
            return folder;
    }
    return {};
}

/** The folder of the JACK library this process loaded, resolved; empty when none is loaded. */
std::string loadedJackFolder()
{
    std::string found;
    dl_iterate_phdr (
        [] (dl_phdr_info* info, size_t, void* data) {
            const char* name = info->dlpi_name;
            if (name == nullptr || std::strstr (name, "/libjack.so") == nullptr)
                return 0;
            char resolved[PATH_MAX];
            if (::realpath (name, resolved) != nullptr)
                *static_cast<std::string*> (data) = resolved;
            return 1;
        },
        &found);
    const auto slash = found.rfind ('/');
    return slash == std::string::npos ? std::string() : found.substr (0, slash);
}

std::string resolved (const std::string& folder)
{
    char buffer[PATH_MAX];
    return ::realpath (folder.c_str(), buffer) != nullptr ? std::string (buffer) : folder;
}
} // namespace

void reachRunningJack (char* argv[])
{
    if (std::getenv (restartedMark) != nullptr)
        return;
    const auto folder = installedPipeWireJackFolder();
    if (folder.empty() || loadedJackFolder() == resolved (folder) || answers (jackdSocket())
        || ! answers (pipeWireSocket()))
        return;

    const auto libraryPath = environment ("LD_LIBRARY_PATH");
    ::setenv ("LD_LIBRARY_PATH", (libraryPath.empty() ? folder : folder + ":" + libraryPath).c_str(), 1);
    ::setenv (restartedMark, "1", 1);
    ::execv ("/proc/self/exe", argv);
    // Not restarted (no /proc): the program goes on as it was started, and says nothing it has not tried.
    ::unsetenv (restartedMark);
    if (libraryPath.empty())
        ::unsetenv ("LD_LIBRARY_PATH");
    else
        ::setenv ("LD_LIBRARY_PATH", libraryPath.c_str(), 1);
}
} // namespace platform
