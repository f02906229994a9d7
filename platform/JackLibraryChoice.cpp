#include "platform/JackLibraryChoice.h"

#include "platform/AudioServerSockets.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <string>
#include <sys/stat.h>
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

std::string environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? value : std::string();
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
    if (folder.empty() || loadedJackFolder() == resolved (folder) || jackdAnswers() || ! pipeWireAnswers())
        return;

    const auto libraryPath = environment ("LD_LIBRARY_PATH");
    ::setenv ("LD_LIBRARY_PATH", (libraryPath.empty() ? folder : folder + ":" + libraryPath).c_str(), 1);
    ::setenv (restartedMark, "1", 1);
    // Through the program's own path, so that the system names the process after it ("exe" through the link), and
    // through the link where that path is gone (the program replaced while it ran).
    ::execv (resolved ("/proc/self/exe").c_str(), argv);
    ::execv ("/proc/self/exe", argv);
    // Not restarted (no /proc): the program goes on as it was started, and says nothing it has not tried.
    ::unsetenv (restartedMark);
    if (libraryPath.empty())
        ::unsetenv ("LD_LIBRARY_PATH");
    else
        ::setenv ("LD_LIBRARY_PATH", libraryPath.c_str(), 1);
}
} // namespace platform
