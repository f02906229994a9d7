#include "services/audio/jack/JackClientKeeper.h"

#include "platform/JackServerName.h"
#include "platform/LeftToTheEnd.h"
#include "services/audio/BoundedWait.h"
#include "platform/MonotonicClock.h"

#include <algorithm>

namespace services
{
namespace
{
/** How long a server may have run no cycle of the client let go at the end before it counts as held: many of its
    longest cycles, and far below the player's patience with a quit. */
constexpr juce::uint32 quietAtQuitMs = 500;
/** How long the clients let go at the end may take, all of them together, to be finished and closed: a quit ends the
    process within a second, of which the loads' end takes up to 400 ms (TarvolenApp.cpp). A close on a running server
    takes a few tens of milliseconds, the library's end of a dead server's client as long. */
constexpr int closeSpareBoundMs = 300;
} // namespace

JackClientKeeper& JackClientKeeper::instance()
{
    // Never destroyed: a close among the library's own static destructors at exit could crash.
    static auto* holder = new JackClientKeeper();
    return *holder;
}

bool JackClientKeeper::isLent (const JackClient* client) const
{
    return std::find (lent.begin(), lent.end(), client) != lent.end();
}

JackClient* JackClientKeeper::liveOn (const juce::String& server, const juce::String& name) const
{
    for (const auto& client : clients)
        if (client->isLive() && client->serverName() == server && (name.isEmpty() || client->askedName() == name))
            return client.get();
    return nullptr;
}

JackClient* JackClientKeeper::openKept (const juce::String& name)
{
    auto opened = JackClient::open (name);
    if (opened == nullptr)
        return nullptr;
    clients.push_back (std::move (opened));
    return clients.back().get();
}

JackClient* JackClientKeeper::lend (const juce::String& name)
{
    if (! releaseGone())
        return nullptr;
    auto* client = liveOn (platform::jackServerName(), name);
    // A device is never lent a client that only read PipeWire: it may belong to a server that ended since under the
    // same socket (a restart the program did not look through, a socket unit starting PipeWire again at once), which
    // PipeWire's library tells it nothing of, and would register no port. A new one reaches the server that runs.
    if (client != nullptr && onlyReadsPipeWire (*client))
    {
        closeKept ([client] (const JackClient& kept) { return &kept == client; });
        client = nullptr;
    }
    if (client == nullptr)
        client = openKept (name);
    if (client == nullptr || isLent (client))
        return nullptr;
    lent.push_back (client);
    return client;
}

void JackClientKeeper::giveBack (JackClient* client)
{
    lent.erase (std::remove (lent.begin(), lent.end(), client), lent.end());
    if (client != nullptr)
        client->setAudio (nullptr);
    releaseGone();
}

JackClient* JackClientKeeper::reader (const juce::String& name)
{
    if (! releaseGone())
        return nullptr;
    auto* client = liveOn (platform::jackServerName());
    return client != nullptr ? client : openKept (name);
}

void JackClientKeeper::closeSpare()
{
    const auto since = platform::millisecondsNow();
    const auto left = [since] { return std::max (0, closeSpareBoundMs - platform::elapsedSince (since, platform::millisecondsNow())); };
    for (auto& client : clients)
    {
        if (isLent (client.get()))
            continue;
        if (client->toldOfShutdown())
            waitUntil ([&client] { return client->isFinished(); }, left());
        // A close waits for the server's answer, for ever while it is held (stopped by a signal, hung), and a library
        // still shutting the client down could be locked by it: the program ends without closing a client whose
        // server has not run a cycle for a moment, or one not finished; a close that does not return in time is
        // abandoned.
        const bool closable = client->toldOfShutdown() ? client->isFinished() : ! client->quietFor (quietAtQuitMs);
        if (! closable)
            platform::leaveToTheEnd (client);
        else if (! client->closeWithin (left()))
        {
            closeAbandoned = true;
            platform::leaveToTheEnd (client);
        }
        client.reset();
    }
    clients.erase (std::remove (clients.begin(), clients.end(), nullptr), clients.end());
}

bool JackClientKeeper::releaseGone()
{
    closeReadersOfAnotherServer();
    bool noneLeft = true;
    for (auto& client : clients)
        noneLeft = client->closeIfFinished() && noneLeft;
    forgetClosed();
    return noneLeft;
}

bool JackClientKeeper::onlyReadsPipeWire (const JackClient& client) const
{
    return client.handle() != nullptr && client.library().isPipeWires() && ! client.isActive() && ! isLent (&client);
}

void JackClientKeeper::closeKept (const std::function<bool (const JackClient&)>& which)
{
    // PipeWire's library closes a client of an ended server, or of a running one, without waiting on a thread of its
    // own that a close could leave holding a lock (jackd's library would): only its clients are closed so.
    for (auto& client : clients)
        if (client->library().isPipeWires() && which (*client))
            client.reset();
    clients.erase (std::remove (clients.begin(), clients.end(), nullptr), clients.end());
}

void JackClientKeeper::closeReadersOfAnotherServer()
{
    const auto onlyReads = [this] (const auto& client) { return onlyReadsPipeWire (*client); };
    // The sockets are asked only while such a client is kept: a scan runs four times a second while the interface is
    // away.
    if (std::none_of (clients.begin(), clients.end(), onlyReads))
        return;
    const auto* answering = JackLibrary::ofAnsweringServer();
    closeKept ([this, answering] (const JackClient& client) {
        return onlyReadsPipeWire (client) && &client.library() != answering;
    });
}

void JackClientKeeper::forgetClosed()
{
    clients.erase (std::remove_if (clients.begin(), clients.end(),
                                   [this] (const auto& client) { return client->handle() == nullptr && ! isLent (client.get()); }),
                   clients.end());
}
} // namespace services
