#include "rig/services/JackClient.h"

#include <algorithm>
#include <cstdlib>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace services
{
namespace
{
/** Every client open, so that a dead server's clients are closed before the library is asked for another one,
    and a scan lists through one already open. */
std::vector<JackClient*>& openClients()
{
    static std::vector<JackClient*> clients;
    return clients;
}

/** The client no device holds. Never destroyed: the program closes it as it lets its JACK type go, and a close
    among the library's own static destructors at exit could crash. */
std::unique_ptr<JackClient>& spare()
{
    static auto* kept = new std::unique_ptr<JackClient>();
    return *kept;
}

/** The server JACK's clients go to, as the library chooses it. */
juce::String defaultServer()
{
    const char* named = std::getenv ("JACK_DEFAULT_SERVER");
    return named != nullptr && *named != 0 ? juce::String (named) : juce::String ("default");
}

/** How long a client let go waits for the library to finish shutting it down. */
constexpr int shutdownWaitMs = 3000;
} // namespace

JackClient::JackClient (jack_client_t* openClient, juce::String nameAsked, juce::String serverName)
    : client (openClient), askedName (std::move (nameAsked)), server (std::move (serverName))
{
    jack_on_info_shutdown (client, shutdownCallback, this);
    openClients().push_back (this);
}

JackClient::~JackClient()
{
    // Let go just as its server went, the client may find the library still shutting it down. That ends as soon
    // as the server has closed its end, so the close waits for it, but not for ever: a thread that runs on past
    // that waits on a stalled server, outside the library's lock, where the close ends it safely.
    if (gone.load())
        for (int waited = 0; waited < shutdownWaitMs && libraryShutdownRunning(); waited += 5)
            juce::Thread::sleep (5);
    close();
    auto& clients = openClients();
    clients.erase (std::remove (clients.begin(), clients.end(), this), clients.end());
}

std::unique_ptr<JackClient> JackClient::open (const juce::String& name)
{
    auto* opened = jack_client_open (name.toRawUTF8(), JackNoStartServer, nullptr);
    if (opened == nullptr)
        return nullptr;
    return std::unique_ptr<JackClient> (new JackClient (opened, name, defaultServer()));
}

std::unique_ptr<JackClient> JackClient::take (const juce::String& name)
{
    if (! releaseDeadClients())
        return nullptr;
    auto& kept = spare();
    if (kept != nullptr && kept->isOpenOn (defaultServer()) && kept->askedName == name)
        return std::move (kept);
    return open (name);
}

void JackClient::giveBack (std::unique_ptr<JackClient> given)
{
    auto& kept = spare();
    if (given == nullptr || ! given->isLive() || (kept != nullptr && kept->isLive()))
        return; // closed as it goes
    kept = std::move (given);
}

jack_client_t* JackClient::lister (const juce::String& name)
{
    if (! releaseDeadClients())
        return nullptr;
    const auto server = defaultServer();
    for (auto* other : openClients())
        if (other->isOpenOn (server))
            return other->client;
    // Names are checked where the spare is taken: one of another name lists as well as any.
    spare() = open (name);
    return spare() != nullptr ? spare()->client : nullptr;
}

void JackClient::closeSpare()
{
    spare().reset();
}

bool JackClient::releaseDeadClients()
{
    bool noneLeft = true;
    for (auto* other : openClients())
        noneLeft = other->releaseIfServerGone() && noneLeft;
    return noneLeft;
}

bool JackClient::isLive() const
{
    return client != nullptr && ! gone.load();
}

bool JackClient::isOpenOn (const juce::String& serverName) const
{
    return isLive() && server == serverName;
}

bool JackClient::releaseIfServerGone()
{
    if (! gone.load() || client == nullptr)
        return true;
    if (libraryShutdownRunning())
        return false;
    close();
    return true;
}

// The library's thread that told of the shutdown goes on with the dying server's last messages (the removal of
// the server's own clients), each handled under a lock of the library. Closing the client cancels that thread,
// and a cancel that lands inside leaves the lock held for ever: the close, and every client opened after it,
// would wait on it for ever. Once that thread has ended, the library runs nothing more for the client.
bool JackClient::libraryShutdownRunning() const
{
    const pid_t thread = shutdownThread.load();
    return thread != 0 && syscall (SYS_tgkill, getpid(), thread, 0) == 0;
}

// The library's thread, as the server goes: a flag and the thread's id, nothing else. The library ends that
// thread when the client is closed, wherever it stands, so it may not stop inside anything that holds a lock
// (posting a message does); the holder reads the client as gone from here on, and the client is closed once
// this thread has ended.
void JackClient::shutdownCallback (jack_status_t, const char*, void* client)
{
    auto& self = *static_cast<JackClient*> (client);
    self.shutdownThread.store (gettid());
    self.gone.store (true);
}

// Also for a client whose server has gone, as the library asks: it joins the client's threads here, after which
// it calls the client's holder no more, and it lets go of the dead server's shared state.
void JackClient::close()
{
    if (client != nullptr)
        jack_client_close (std::exchange (client, nullptr));
}
} // namespace services
