#pragma once

#include <juce_core/juce_core.h>

#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <sys/types.h>

namespace services
{
/**
    One client of the JACK library, and the program's way of closing as few of them as it can.

    Closing a client of a running server can leave the library locked for ever: the close cancels the library's
    thread that tells the client of other clients coming and going, and a cancel that lands while that thread
    holds the library's lock (a patchbay or a script opening a client just then) leaves the lock held, so that
    the close, and every client opened after it, waits for ever. So the program closes a client of a running
    server only when it lets its JACK type go: a scan lists through a client already open or opens one that
    stays as the spare, the next device takes the spare, and a device let go gives its client back.

    A dead server's client is closed too, but only once the library has finished shutting it down (see
    releaseDeadClients). Message thread, except where a member says otherwise.
*/
class JackClient
{
public:
    /** Closes the client, after the library's shutdown of it if its server has gone (waiting a few seconds at
        most for that). */
    ~JackClient();

    /** The client `name` for a device: the spare if it is open under that name on the server JACK's clients
        now go to, otherwise a new one; nullptr without a server, or while a dead server's client is still being
        shut down. */
    static std::unique_ptr<JackClient> take (const juce::String& name);

    /** Keeps `client` as the spare; it must be inactive, without ports or callbacks of its holder's. A client
        whose server has gone, or one given back while another live one is spare, is closed instead. */
    static void giveBack (std::unique_ptr<JackClient> client);

    /** A client to list the server's ports through: one already open on the server JACK's clients now go to
        (a device's, or the spare), otherwise a new spare `name`; nullptr as for take. */
    static jack_client_t* lister (const juce::String& name);

    /** Closes the spare, as the program lets its JACK type go. */
    static void closeSpare();

    /** Closes every client whose server has gone, each once the library has finished shutting it down; true
        when no dead server's client is left open. Called before any new client is opened, which must wait
        while this is false: the library, once it knows its server gone, deletes every client still allocated
        when the next one opens (and calls each one's shutdown callback once more), after which closing one
        crashes the process. */
    static bool releaseDeadClients();

    /** The library's client; nullptr once closed. */
    jack_client_t* handle() const { return client; }
    /** Whether the server has gone; any thread. */
    bool serverGone() const { return gone.load(); }

    JackClient (const JackClient&) = delete;
    JackClient& operator= (const JackClient&) = delete;

private:
    JackClient (jack_client_t* openClient, juce::String nameAsked, juce::String serverName);
    /** A new client; the caller has closed every dead server's client first (releaseDeadClients). */
    static std::unique_ptr<JackClient> open (const juce::String& name);
    /** The library's thread, as the server goes. */
    static void shutdownCallback (jack_status_t, const char*, void* client);
    /** Whether the library still shuts the dead server's client down: the thread that told of the shutdown
        runs on. */
    bool libraryShutdownRunning() const;
    bool releaseIfServerGone();
    /** Open, on a server that has not gone. */
    bool isLive() const;
    bool isOpenOn (const juce::String& serverName) const;
    void close();

    jack_client_t* client;
    const juce::String askedName; // as asked for: the server renames a client whose name another one holds
    const juce::String server; // the server JACK's clients went to when this one was opened
    std::atomic<bool> gone { false };
    std::atomic<pid_t> shutdownThread { 0 }; // the kernel's id of the library's thread that told of the shutdown

    friend struct JackDeviceProbe; // the tests stand in for a library thread that is still shutting the client down
};
} // namespace services
