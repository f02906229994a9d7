#include "services/audio/jack/JackClient.h"

#include "platform/JackServerName.h"
#include "services/audio/BoundedWait.h"
#include "platform/MonotonicClock.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace services
{
// Only while a server answers on its socket: the session looks for an absent server four times a second, and
// PipeWire's library sets up (and tears down) a whole context for every client it fails to open, several per cent of
// a core for as long as the server stays away.
std::unique_ptr<JackClient> JackClient::open (const juce::String& name)
{
    const auto* library = JackLibrary::ofAnsweringServer();
    if (library == nullptr)
        return nullptr;
    auto* opened = library->jack_client_open (name.toRawUTF8(), JackNoStartServer, nullptr);
    if (opened == nullptr)
        return nullptr;
    return std::unique_ptr<JackClient> (new JackClient (*library, opened, name, platform::jackServerName()));
}

JackClient::JackClient (const JackLibrary& library, jack_client_t* openClient, juce::String nameAsked,
                        juce::String serverName)
    : calls (library), client (openClient), asked (std::move (nameAsked)), server (std::move (serverName))
{
    // Both: jackd's libjack calls the informative one alone when it is set, PipeWire's the plain one alone.
    calls.jack_on_info_shutdown (client, infoShutdownCallback, this);
    calls.jack_on_shutdown (client, shutdownCallback, this);
    calls.jack_set_process_callback (client, processCallback, this);
    calls.jack_set_xrun_callback (client, xrunCallback, this);
    calls.jack_set_buffer_size_callback (client, bufferSizeCallback, this);
    calls.jack_set_sample_rate_callback (client, sampleRateCallback, this);
    portsChanged = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (portsChanged >= 0)
        calls.jack_set_port_registration_callback (client, portRegistrationCallback, this);
    rate.store ((double) calls.jack_get_sample_rate (client));
    frames.store ((int) calls.jack_get_buffer_size (client));
}

// An abandoned close (closeWithin) leaves the object to the process's end, so the library's thread never writes to
// a descriptor closed here.
JackClient::~JackClient()
{
    watchPorts (nullptr);
    close();
    if (portsChanged >= 0)
        ::close (portsChanged);
}

bool JackClient::serverGone() const
{
    return toldGone.load() || quietFor (silentLimitMs) || leftBehind() || endedUntold();
}

bool JackClient::endedUntold() const
{
    // PipeWire's library tells only an active client of its server's end: one that only read the server (a scan's)
    // would stay live for good, listing the ended server's interfaces and keeping the program off the server that
    // comes next. A held server's socket still takes a connection. jackd's library tells every client, and a client
    // of it closed before its thread has done with the news could leave the library locked: its word is waited for.
    return client != nullptr && ! active && calls.isPipeWires() && ! calls.serverAnswers();
}

bool JackClient::leftBehind() const
{
    if (client == nullptr || cyclesRun.load() == 0 || ! quietFor (leftBehindMs))
        return false;
    // Frame times wrap around: the difference counts forward from the last cycle run. A held server's stays put.
    const jack_nframes_t ranOn = calls.jack_last_frame_time (client) - lastCycleFrame.load();
    return ranOn > (jack_nframes_t) (std::max (rate.load(), 8000.0) * leftBehindMs / 2000.0);
}

bool JackClient::quietFor (juce::uint32 ms) const
{
    // Before its first cycle the activation's time stands in for the last one.
    const auto last = lastCycleMs.load();
    return active && last != 0 && platform::elapsedSince (last, platform::millisecondsNow()) > (std::int32_t) ms;
}

// jackd's library thread that told of the shutdown goes on with the dying server's last messages (the removal of
// the server's own clients), each handled under a lock of the library. Closing the client cancels that thread,
// and a cancel that lands inside leaves the lock held for ever. Once that thread has ended, the library runs
// nothing more for the client.
// A server that went silent without a word is held, not ended (stopped by a signal, hung): a close, as an opening,
// waits for its answer, for ever while it stays held. Its client is never finished: nothing more is asked of that
// server, and the client plays again where it stood once the server runs on. A server that ends tells its clients.
bool JackClient::isFinished() const
{
    if (! toldGone.load())
        return leftBehind() || endedUntold();
    const pid_t thread = shutdownThread.load();
    return thread == 0 || syscall (SYS_tgkill, getpid(), thread, 0) != 0;
}

bool JackClient::closeIfFinished()
{
    if (client == nullptr || ! serverGone())
        return true;
    if (! isFinished())
        return false;
    close();
    return true;
}

// Also for a client whose server has gone, as the library asks: it joins or stops the client's threads here,
// after which it calls nothing of the client's more, and it lets go of the dead server's shared state.
// The handle is let go only once the close has returned: until then the library may run one more cycle of the
// client's thread, which reads it.
void JackClient::close()
{
    if (client != nullptr)
    {
        calls.jack_client_close (client);
        client = nullptr;
    }
    active = false;
}

bool JackClient::closeWithin (int boundMs)
{
    if (client == nullptr)
        return true;
    auto closed = std::make_shared<juce::WaitableEvent> (true);
    // The library outlives the client: the close may still run in it once this object is gone.
    std::thread ([&library = calls, handle = client, closed] {
        library.jack_client_close (handle);
        closed->signal();
    }).detach();
    active = false;
    if (! closed->wait (boundMs))
        return false;
    client = nullptr;
    return true;
}

bool JackClient::activate()
{
    if (active)
        return true;
    if (client == nullptr || serverGone())
        return false;
    lastCycleMs.store (std::max<juce::uint32> (platform::millisecondsNow(), 1));
    cyclesRun.store (0);
    active = calls.jack_activate (client) == 0;
    // The thread that runs the cycles, which the activation started, named: a look at the process's threads
    // (a profiler, the at-rest measurement) tells it from the message thread, whose name it would otherwise share.
    if (active)
        pthread_setname_np (calls.jack_client_thread_id (client), threadName);
    return active;
}

void JackClient::ensurePorts (int inputs, int outputs)
{
    if (client == nullptr || serverGone())
        return;
    for (; inputCount < std::min (inputs, maxPorts); ++inputCount)
        if ((inputPorts[(size_t) inputCount] = calls.jack_port_register (client, ("in_" + juce::String (inputCount + 1)).toRawUTF8(),
                                                                   JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0)) == nullptr)
            break;
    for (int count = outputCount.load(); count < std::min (outputs, maxPorts); outputCount.store (++count))
        if ((outputPorts[(size_t) count] = calls.jack_port_register (client, ("out_" + juce::String (count + 1)).toRawUTF8(),
                                                               JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0)) == nullptr)
            break;
}

int JackClient::connectOwn (const std::vector<std::pair<juce::String, juce::String>>& wanted)
{
    if (client == nullptr || serverGone())
        return (int) wanted.size();
    const auto contains = [] (const auto& list, const auto& connection) {
        return std::find (list.begin(), list.end(), connection) != list.end();
    };
    for (const auto& made : ownConnections)
        if (! contains (wanted, made))
            calls.jack_disconnect (client, made.first.toRawUTF8(), made.second.toRawUTF8());

    // Asked of the server, not of the list: ports that went and came back under the same names (an interface
    // unplugged and plugged in again) are unlinked, though the program made those connections before.
    std::vector<std::pair<juce::String, juce::String>> own;
    int missing = 0;
    for (const auto& connection : wanted)
    {
        auto* source = calls.jack_port_by_name (client, connection.first.toRawUTF8());
        const bool linked = source != nullptr && calls.jack_port_connected_to (source, connection.second.toRawUTF8()) != 0;
        // A wanted connection someone else made already stays theirs: the program will not take it away.
        if (linked && ! contains (ownConnections, connection))
            continue;
        if (linked || calls.jack_connect (client, connection.first.toRawUTF8(), connection.second.toRawUTF8()) == 0)
            own.push_back (connection);
        else
            ++missing;
    }
    ownConnections = std::move (own);
    return missing;
}

bool JackClient::hasPort (const juce::String& portName) const
{
    return client != nullptr && ! serverGone() && calls.jack_port_by_name (client, portName.toRawUTF8()) != nullptr;
}

void JackClient::watchPorts (std::function<void()> onChange)
{
    if (portsChanged < 0)
        return;
    if (*onPortsChanged)
        juce::LinuxEventLoop::unregisterFdCallback (portsChanged);
    *onPortsChanged = std::move (onChange);
    if (*onPortsChanged)
        juce::LinuxEventLoop::registerFdCallback (portsChanged, [watch = std::weak_ptr (onPortsChanged)] (int fd) {
            const auto held = watch.lock();
            if (held == nullptr || ! *held)
                return;
            eventfd_t count = 0;
            (void) eventfd_read (fd, &count);
            const auto call = *held; // the call may end the watch
            call();
        });
}

void JackClient::setAudio (Audio* device)
{
    ++swapsWaiting;
    const juce::SpinLock::ScopedLockType lock (audioLock);
    --swapsWaiting;
    audio = device;
}

bool JackClient::requestBufferSize (int size)
{
    if (client == nullptr || serverGone())
        return false;
    // PipeWire's JACK layer leaves a client behind for good, now and then, when the new size reaches it within its
    // first cycles (leftBehind); once it has run two, in none of 400 starts on a loaded machine.
    if (active)
        waitUntil ([this] { return cyclesRun.load() >= cyclesBeforeResize; }, firstCyclesWaitMs, 2);
    if (calls.jack_set_buffer_size (client, (jack_nframes_t) size) != 0)
        return false;
    // The server may take a few cycles to move (PipeWire's graph follows at its next quantum). Bounded well within
    // the second a quit may take: the message thread waits here, and a request to quit with it.
    waitUntil ([this, size] { return (int) calls.jack_get_buffer_size (client) == size; }, 250, 10);
    frames.store ((int) calls.jack_get_buffer_size (client));
    return frames.load() == size;
}

// The library's thread that calls these may be ended wherever it stands when the client is closed, so they only
// store: nothing that holds a lock (posting a message does).
void JackClient::infoShutdownCallback (jack_status_t, const char*, void* self)
{
    auto& owner = *static_cast<JackClient*> (self);
    owner.shutdownThread.store (gettid());
    owner.toldGone.store (true);
}

void JackClient::shutdownCallback (void* self)
{
    static_cast<JackClient*> (self)->toldGone.store (true);
}

// The client's thread: the device's cycle, or silence on every output while none holds the client or it is
// being swapped.
int JackClient::processCallback (jack_nframes_t count, void* self)
{
    auto& owner = *static_cast<JackClient*> (self);
    owner.lastCycleMs.store (std::max<juce::uint32> (platform::millisecondsNow(), 1));
    // The cycle's own size is the server's. A library tells of a new size on a thread of its own, which a loaded
    // machine can hold back until after a size the program asked for was read: the figure it left would have the
    // device wait for cycles of a size that never come, silent for good.
    if ((int) count != owner.frames.load())
        owner.frames.store ((int) count);
    const auto frameTime = owner.calls.jack_last_frame_time (owner.client);
    owner.lastCycleFrame.store (frameTime);
    if (const int run = owner.cyclesRun.load(); run < cyclesBeforeResize)
        owner.cyclesRun.store (run + 1);
    owner.missedCycles.cycleBegins (frameTime, count);
    const jack_time_t started = owner.serverCycleStart();
    const juce::SpinLock::ScopedTryLockType lock (owner.audioLock);
    if (lock.isLocked() && owner.audio != nullptr)
        owner.audio->process (count);
    else
        owner.silenceOutputs (count);
    // Only a server that began its next cycle meanwhile went on without this one's output. Its own forecast of that
    // start is no witness: jackd's lags behind a driver woken late (a loaded machine's, a dummy's without real-time
    // scheduling) by more than a cycle at times, for cycles the server waited out, and ended in time for.
    owner.missedCycles.cycleEnds (owner.serverCycleStart() != started);
    return 0;
}

jack_time_t JackClient::serverCycleStart() const noexcept
{
    jack_nframes_t frameTime = 0;
    jack_time_t cycleStart = 0, nextStart = 0;
    float periodUsecs = 0.0f;
    return calls.jack_get_cycle_times (client, &frameTime, &cycleStart, &nextStart, &periodUsecs) == 0 ? cycleStart : 0;
}

void JackClient::silenceOutputs (jack_nframes_t count) const noexcept
{
    for (int i = 0; i < outputCount.load(); ++i)
        juce::FloatVectorOperations::clear (static_cast<float*> (calls.jack_port_get_buffer (outputPorts[(size_t) i], count)),
                                            (int) count);
}

int JackClient::xrunCallback (void* self)
{
    auto& owner = *static_cast<JackClient*> (self);
    owner.missedCycles.serverReportedLate (owner.calls.jack_frame_time (owner.client));
    return 0;
}

int JackClient::bufferSizeCallback (jack_nframes_t count, void* self)
{
    static_cast<JackClient*> (self)->frames.store ((int) count);
    return 0;
}

int JackClient::sampleRateCallback (jack_nframes_t newRate, void* self)
{
    static_cast<JackClient*> (self)->rate.store ((double) newRate);
    return 0;
}

// The library's notification thread, as for the shutdown callbacks: a write to the counter holds no lock.
void JackClient::portRegistrationCallback (jack_port_id_t, int, void* self)
{
    (void) eventfd_write (static_cast<JackClient*> (self)->portsChanged, 1);
}
} // namespace services
