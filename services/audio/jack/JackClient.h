#pragma once

#include "services/audio/jack/JackLibrary.h"
#include "services/audio/jack/MissedCycles.h"

#include <juce_core/juce_core.h>

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace services
{
/**
    The program's one client of a JACK library (the one of the server that answered as it was opened, JackLibrary.h,
    through which every call of it goes), with its ports, callbacks and own connections; the devices of
    `JackDeviceType` lend it in turn (JackClientKeeper.h keeps it between them). It stays active, with its ports and
    every connection of them, from its first device to its close, so that a device let go and a new one (another
    interface chosen, the same one opened again) keep the connections the player made to other programs: only the
    program's own connections change.

    Its states, in the only order they come (but for a silent server's client, live again when its cycles return):
    - live: open on a running server; the server calls its process callback every cycle once it is active.
    - gone: the server has gone. Learnt by either shutdown callback (jackd's libjack calls `jack_on_info_shutdown`,
      PipeWire's only `jack_on_shutdown`), or by a process callback that stopped arriving for `silentLimitMs` while
      the client is active (a server that went without a word: held, or hung). Nothing more is asked of the library
      but the close; a silent server's client is live again once its cycles come back.
      Or, a client of PipeWire's library never made active, its server's socket no longer answers (that library
      tells only active clients). Where the socket answers on from a new server, the keeper lets such a client go
      (JackClientKeeper.h).
      Or left behind: its cycles stopped for `leftBehindMs` while the server's went on. PipeWire's JACK layer (0.3.65)
      leaves a client so for good, however it is deactivated and activated again, when a new buffer size reaches
      it within its first cycles; only a new client plays again.
    - finished: gone, and the library runs nothing more for it before the close. jackd's libjack goes on with the
      dead server's last messages on the thread that called `jack_on_info_shutdown`, under a lock that a close
      landing there would leave held for ever: finished once that thread has ended. PipeWire's library keeps the
      thread that called `jack_on_shutdown` until the close, which stops it safely. A client never made active whose
      server ended is finished: no thread of the library runs for it, and the close finds the server's socket shut. A silent server's client is
      never finished: its close would wait for the server's answer. A client left behind is finished: its server
      runs, and answers the close.
    - closed: `jack_client_close` has run; the handle is null.
    A live client is closed only as the program lets its JACK type go; a gone one once finished. Message thread,
    except where a member says otherwise.

    A close asks the server, and waits for its answer for as long as it stays held: the program lets go of a client
    whose server has not run a cycle for a moment without closing it (the server drops a dead process's client), and
    abandons a close that has not returned within a bound (closeWithin).
*/
class JackClient
{
public:
    /** What the client's thread calls every cycle while a device holds the client. */
    class Audio
    {
    public:
        virtual ~Audio() = default;
        /** The client's thread: the cycle's `frames`. */
        virtual void process (jack_nframes_t frames) noexcept = 0;
    };

    /** A new client `name`, inactive, on the server that answers now, through that server's library
        (JackLibrary.h); nullptr without a server. */
    static std::unique_ptr<JackClient> open (const juce::String& name);
    /** Closes it: a live client only as the program lets its JACK type go (JackClientKeeper.h). */
    ~JackClient();

    /** The library's client; nullptr once closed. */
    jack_client_t* handle() const { return client; }
    /** The library it was opened through, the only one its handle and ports may be handed to. Any thread. */
    const JackLibrary& library() const { return calls; }
    /** The name it was asked for: the server renames a client whose name another one holds. */
    const juce::String& askedName() const { return asked; }
    /** The server JACK's clients went to when it was opened. */
    const juce::String& serverName() const { return server; }
    /** Open and not gone. Any thread. */
    bool isLive() const { return client != nullptr && ! serverGone(); }
    /** The server has gone: a shutdown callback came, or the process callback stopped. Any thread. */
    bool serverGone() const;
    /** Gone, and the library runs nothing more for the client before its close. */
    bool isFinished() const;
    /** Closes a gone client once it is finished; true once closed (or when it was live: nothing to do). */
    bool closeIfFinished();
    /** A shutdown callback came: the server ended and said so. Any thread. */
    bool toldOfShutdown() const { return toldGone.load(); }
    /** Active, and the server has run no cycle of it for more than `ms`. Any thread. */
    bool quietFor (juce::uint32 ms) const;
    /** Active, its cycles stopped for more than `leftBehindMs` after it had run some, while the server ran on
        without it for at least half that time. Any thread. */
    bool leftBehind() const;
    /** Closes it on a thread of its own and waits at most `boundMs` for the close to return; false when it has not
        (the server went quiet meanwhile): the close goes on there, and the library may still call this object, which
        must then be left to the process's end, its handle kept for the client's thread. */
    bool closeWithin (int boundMs);

    /** Makes it active once; false when the server refused. */
    bool activate();
    /** Made active since it was opened: a client that only read its server is not, and PipeWire's library tells it
        nothing of that server's end. */
    bool isActive() const { return active; }
    /** Registers the ports "in_1"... and "out_1"... it lacks, up to `inputs` and `outputs`; ports beyond them
        stay, with their connections. */
    void ensurePorts (int inputs, int outputs);
    int inputPortCount() const { return inputCount; }
    int outputPortCount() const { return outputCount.load(); }
    /** The port "in_<index + 1>" or "out_<index + 1>"; nullptr for one not registered and for an index outside
        0 to maxPorts - 1. */
    jack_port_t* inputPort (int index) const noexcept { return portAt (inputPorts, index); }
    jack_port_t* outputPort (int index) const noexcept { return portAt (outputPorts, index); }
    /** The client's thread: silence on every output port for the cycle of `frames`. */
    void silenceOutputs (jack_nframes_t frames) const noexcept;
    /** The most ports of each direction it registers. */
    static constexpr int maxPorts = 64;
    /** Makes the program's own connections `wanted` (source, destination): those it made that are no longer
        wanted are taken away, the missing ones made (again, where ports of the same names came back unlinked);
        connections others made, wanted ones too, stay theirs. Returns how many wanted ones are still missing: a
        port that just appeared may refuse a connection for a moment (PipeWire's). */
    int connectOwn (const std::vector<std::pair<juce::String, juce::String>>& wanted);
    /** Whether the server lists a port of the full name `portName`. */
    bool hasPort (const juce::String& portName) const;
    /** Calls `onChange` on the message thread soon after any port of the server comes or goes (while the client is
        active), until it is called again with another or with none. */
    void watchPorts (std::function<void()> onChange);
    /** The device the client's thread calls, or nullptr for silence; the call returns once the thread no longer
        calls the one before. */
    void setAudio (Audio* device);

    /** The server's rate as its callback last told it, and its buffer size as its callback or its last cycle did.
        Any thread. */
    double sampleRate() const { return rate.load(); }
    int bufferSize() const { return frames.load(); }
    /** Asks the server for `size` frames a cycle, once the active client has run its first cycles (or a moment has
        passed without them); false when it refused. */
    bool requestBufferSize (int size);
    /** The holes the graph left in the client's output since the last reset, the server's xruns among them
        (MissedCycles.h). Any thread. */
    int xruns() const { return missedCycles.count(); }
    /** Of those, the holes the graph made without the program (MissedCycles.h). Any thread. */
    int graphHoles() const { return missedCycles.graphCount(); }
    void resetXruns() { missedCycles.reset(); }

    /** The name the client's thread carries from its activation, where the system shows a process's threads. */
    static constexpr const char* threadName = "Tarvolen audio";
    /** How long an active client's process callback may stay away before its server counts as gone. */
    static constexpr juce::uint32 silentLimitMs = 3000;
    /** How long a client's cycles may stop while its server's go on before it counts as left behind: many of the
        longest cycles a server runs. */
    static constexpr juce::uint32 leftBehindMs = 1000;
    /** The cycles an active client runs before a new size is asked of its server, and how long it is waited for. */
    static constexpr int cyclesBeforeResize = 2;
    static constexpr int firstCyclesWaitMs = 100;

    JackClient (const JackClient&) = delete;
    JackClient& operator= (const JackClient&) = delete;

private:
    JackClient (const JackLibrary& library, jack_client_t* openClient, juce::String nameAsked, juce::String serverName);
    void close();
    static jack_port_t* portAt (const std::array<jack_port_t*, maxPorts>& ports, int index) noexcept
    {
        const bool inSlots = index >= 0 && index < maxPorts;
        jassert (inSlots);
        return inSlots ? ports[(size_t) index] : nullptr;
    }
    static void infoShutdownCallback (jack_status_t, const char*, void* self);
    static void shutdownCallback (void* self);
    static int processCallback (jack_nframes_t frames, void* self);
    /** The client's thread: when the server's cycle running now began, by its clock (0 when it does not tell). It
        reads another value at a cycle's end than at its start once the server's next cycle has begun. */
    jack_time_t serverCycleStart() const noexcept;
    static int xrunCallback (void* self);
    static int bufferSizeCallback (jack_nframes_t frames, void* self);
    static int sampleRateCallback (jack_nframes_t rate, void* self);
    static void portRegistrationCallback (jack_port_id_t, int, void* self);

    const JackLibrary& calls;
    jack_client_t* client;
    const juce::String asked, server;
    // Filled once each, from the message thread; the client's thread reads the first `outputCount` outputs.
    std::array<jack_port_t*, maxPorts> inputPorts {}, outputPorts {};
    int inputCount = 0;
    std::atomic<int> outputCount { 0 };
    std::vector<std::pair<juce::String, juce::String>> ownConnections;
    /** Of PipeWire's library, never made active, and its server's socket no longer answers: the server ended without
        a word to it. */
    bool endedUntold() const;

    bool active = false;

    std::atomic<bool> toldGone { false };            // a shutdown callback came
    std::atomic<pid_t> shutdownThread { 0 };         // jackd's library thread that told of it (0: none to wait on)
    std::atomic<juce::uint32> lastCycleMs { 0 };     // millisecond counter at the last process callback, or activation
    std::atomic<jack_nframes_t> lastCycleFrame { 0 }; // the server's frame time at the start of the last cycle run
    std::atomic<int> cyclesRun { 0 };                // since the activation, counted up to cyclesBeforeResize
    std::atomic<double> rate { 0.0 };
    std::atomic<int> frames { 0 };
    MissedCycles missedCycles;
    juce::SpinLock audioLock;                        // the client's thread only tries it
    Audio* audio = nullptr;                          // under audioLock
    // Counted up by the library's thread as ports come and go, read on the message thread while a device watches: a
    // write to it is the one thing that thread may do to wake another (JackClient.cpp). Closed with the client.
    int portsChanged = -1;
    // The watcher's call; message thread. The event loop may still call back once after the watch ended or the
    // client went (it gathers the ready descriptors' callbacks before it runs any): it holds this only weakly.
    std::shared_ptr<std::function<void()>> onPortsChanged = std::make_shared<std::function<void()>>();
    // setAudio calls waiting for a cycle to end. The program never reads it: it is what the tests see of the
    // hand-over between the message thread and the client's, which nothing else shows while it waits.
    std::atomic<int> swapsWaiting { 0 };

    friend struct JackDeviceProbe; // the tests stand in for the library's threads: one still shutting the client
                                   // down, the client's own in the middle of a cycle
};
} // namespace services
