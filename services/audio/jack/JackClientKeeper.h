#pragma once

#include "services/audio/jack/JackClient.h"

#include <functional>
#include <memory>
#include <vector>

namespace services
{
/**
    Keeps the program to one JACK client, and closes as few as it can.

    Closing a client of a running server can leave the library locked for ever: the close cancels the library's
    thread that tells the client of other clients coming and going, and a cancel that lands while that thread
    holds the library's lock (a patchbay or a script opening a client just then) leaves the lock held, so that
    the close, and every client opened after it, waits for ever. So the one client is opened when the first scan
    or device needs it and closed only when the program lets its JACK type go (closeSpare) or once its server has
    gone and the client is finished (JackClient.h's states); in between it is lent to one device at a time and
    kept here while no device holds it. A scan, or a device that only reports figures (JUCE's rate checks make
    such devices beside the open one), reads through it wherever it is, and never opens a second.
    PipeWire's library is the exception: it tells a client that only read its server (never made active) nothing of
    that server's end, so such a client is closed, which that library does safely, once JACK's clients go to another
    server, and is never lent: a device gets a new one on the server that runs.

    Message thread. One per process: the JACK library's clients are the process's.
*/
class JackClientKeeper
{
public:
    static JackClientKeeper& instance();

    /** Lends the client `name` to a device until it gives it back: the one kept here if it is live on the server
        JACK's clients now go to (one that only read PipeWire excepted), otherwise a new one. nullptr without a server,
        while it is lent, or while a gone client is not finished. The client stays this holder's: a gone one may be
        closed under its device. */
    JackClient* lend (const juce::String& name);
    /** Takes the client back from its device: kept while live, closed once its server has gone and it is
        finished (releaseGone). */
    void giveBack (JackClient* client);
    /** The client to read the server through: a live one, lent or kept, or a new one `name` kept here; nullptr
        as for lend. */
    JackClient* reader (const juce::String& name);
    /** Closes every client no device holds, as the program lets its JACK type go (a gone one once finished, and
        left open when it is not by then). A client whose server has run no cycle of it for a moment is left open, and
        what is not finished and closed within 300 ms in all is abandoned: a held server would keep a close waiting
        for ever, and the quit this is part of ends the process within a second. */
    void closeSpare();
    /** A close of closeSpare's was abandoned: the library may still be waiting in it, so the process must end
        without running the library's own teardown (std::_Exit, once everything is saved). */
    bool closeWasAbandoned() const { return closeAbandoned; }
    /** Closes every client whose server has gone once it is finished; true when none is left open. Called
        before a client is opened, which must wait while this is false: jackd's library, once it knows its server
        gone, deletes every client still allocated when the next one opens (and calls each one's shutdown callback
        once more), after which closing one crashes the process. */
    bool releaseGone();

    JackClientKeeper (const JackClientKeeper&) = delete;
    JackClientKeeper& operator= (const JackClientKeeper&) = delete;

private:
    JackClientKeeper() = default;
    JackClient* liveOn (const juce::String& server, const juce::String& name = {}) const;
    JackClient* openKept (const juce::String& name);
    bool isLent (const JackClient* client) const;
    /** Forgets the closed clients no device holds. */
    void forgetClosed();
    /** Closes the clients of PipeWire's library that only read their server (never made active, held by no device)
        while JACK's clients go to another server, or to none: that library tells such a client nothing of its
        server's end, and it lists the ended server's ports for good, however that server's socket answers (a
        desktop's socket unit starts PipeWire again at the next connection). Kept, it would hold the program on a
        departed PipeWire while jackd, which comes first, runs. */
    void closeReadersOfAnotherServer();
    /** A client of PipeWire's library, open, never made active and held by no device. */
    bool onlyReadsPipeWire (const JackClient& client) const;
    /** Closes and forgets the kept clients of PipeWire's library `which` picks. */
    void closeKept (const std::function<bool (const JackClient&)>& which);

    std::vector<std::unique_ptr<JackClient>> clients; // every client not yet forgotten, lent or kept
    std::vector<const JackClient*> lent;
    bool closeAbandoned = false;
};
} // namespace services
