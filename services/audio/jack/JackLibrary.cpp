#include "services/audio/jack/JackLibrary.h"

#include "platform/AudioServerSockets.h"

#include <array>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <utility>

namespace services
{
namespace
{
// Where each server's library is looked for, in turn. jackd's: the system's libjack.so.0 where this build found it,
// then wherever the loader finds one (pw-jack and the like put pipewire-jack's first on its path, which is no way to
// jackd, and is passed over). PipeWire's: pipewire-jack's folder on this system's layout, then Fedora's and the like,
// then the loader's, where pipewire-jack is installed in jackd's place (as on Fedora).
constexpr std::array<const char*, 2> jackdCandidates { TARVOLEN_JACKD_LIBRARY, "libjack.so.0" };
constexpr std::array<const char*, 4> pipeWireCandidates { TARVOLEN_PIPEWIRE_JACK_FOLDER "/libjack.so.0",
                                                          "/usr/lib64/pipewire-0.3/jack/libjack.so.0",
                                                          "/usr/lib/pipewire-0.3/jack/libjack.so.0", "libjack.so.0" };

// The library prints every refused connection; while a server is away the program looks for it several times a
// second, and the player learns of it from the setup screen.
void quiet (const char*) {}

/** Whether a JACK library the process was linked with (a tool or test that calls JACK itself) keeps PipeWire's
    library (`pipeWire`), or jackd's, from being loaded beside it: the linked one lies in the process's global scope,
    where a library loaded later looks for every name first, its own included, so the other server's library would
    call into it. Only the linked library's own server is reached then. */
bool linkedLibraryKeepsOut (bool pipeWire)
{
    const auto version = reinterpret_cast<const char* (*)()> (::dlsym (RTLD_DEFAULT, "jack_get_version_string"));
    return version != nullptr && (std::strstr (version(), "PipeWire") != nullptr) != pipeWire;
}

template <typename Call>
bool bind (void* handle, const char* name, Call& call)
{
    call = reinterpret_cast<Call> (::dlsym (handle, name));
    return call != nullptr;
}
} // namespace

const JackLibrary* JackLibrary::ofAnsweringServer()
{
    if (platform::jackdAnswers())
        if (const auto* library = loadedFor (Server::jackd))
            return library;
    return platform::pipeWireAnswers() ? loadedFor (Server::pipeWire) : nullptr;
}

bool JackLibrary::serverAnswers() const
{
    return server == Server::jackd ? platform::jackdAnswers() : platform::pipeWireAnswers();
}

const JackLibrary* JackLibrary::loadedFor (Server server)
{
    // Each server's library is looked for once: one loaded is never let go, and one not installed would otherwise be
    // looked for again at every look for its server.
    static std::mutex lock;
    static std::array<const JackLibrary*, 2> loaded {};
    static std::array<bool, 2> tried {};
    const std::lock_guard<std::mutex> guard (lock);
    const auto index = (size_t) server;
    const auto firstLoaded = [server] (const auto& candidates) -> const JackLibrary* {
        for (const char* candidate : candidates)
            if (const auto* library = load (server, candidate))
                return library;
        return nullptr;
    };
    if (! std::exchange (tried[index], true) && ! linkedLibraryKeepsOut (server == Server::pipeWire))
        loaded[index] = server == Server::jackd ? firstLoaded (jackdCandidates) : firstLoaded (pipeWireCandidates);
    return loaded[index];
}

const JackLibrary* JackLibrary::load (Server server, const char* path)
{
    // Privately: the two libraries export the same names, and each one's calls of its own must reach itself.
    void* handle = ::dlopen (path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;
    std::unique_ptr<JackLibrary> library (new JackLibrary (server));
    bool complete = true;
#define TARVOLEN_JACK_CALL_BIND(name) complete = bind (handle, #name, library->name) && complete;
    TARVOLEN_JACK_CALLS (TARVOLEN_JACK_CALL_BIND)
#undef TARVOLEN_JACK_CALL_BIND
    // PipeWire's library names itself in its version.
    const bool pipeWires = complete && std::strstr (library->jack_get_version_string(), "PipeWire") != nullptr;
    if (! complete || pipeWires != (server == Server::pipeWire))
    {
        ::dlclose (handle); // no client was opened through it: nothing of it runs
        return nullptr;
    }
    library->jack_set_error_function (quiet);
    library->jack_set_info_function (quiet);
    return library.release();
}
} // namespace services
