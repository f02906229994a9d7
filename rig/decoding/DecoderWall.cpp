#include "rig/decoding/DecoderWall.h"

#include "platform/MonotonicClock.h"
#include "rig/decoding/StallWatch.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rig::decoding
{
namespace
{
using Outcome = DecoderWall::Outcome;

/** How often a wait asks whether to stop: a load the player left frees its thread within this. */
constexpr int questionMilliseconds = 10;

/** How long a decoding process may take, counted from its start. */
constexpr auto wallMicroseconds = (std::int64_t) (childDecode::Limits::wallSeconds * 1.0e6);

/** A decoding process and the pipe its samples come through; killed and reaped when it goes out of scope. Given up
    as failed once its time, counted from its start, is up. */
class Child
{
public:
    Child (pid_t processId, int samplesPipe)
        : pid (processId),
          pipe (samplesPipe),
          // Readable once the process has ended: its exit is awaited, not looked for every so often.
          ended ((int) ::syscall (SYS_pidfd_open, processId, 0)),
          watch (processId, (std::int64_t) (childDecode::Limits::stallSeconds * 1.0e6)),
          started (platform::microsecondsNow())
    {
    }
    ~Child()
    {
        if (! reaped)
        {
            ::kill (pid, SIGKILL);
            int exit = 0;
            while (::waitpid (pid, &exit, 0) < 0 && errno == EINTR) {}
        }
        ::close (pipe);
        if (ended >= 0)
            ::close (ended);
    }
    Child (const Child&) = delete;
    Child& operator= (const Child&) = delete;

    /** Fills `bytes` bytes from the pipe, or says why not. */
    Outcome receive (char* into, size_t bytes, const nam::StopQuestion& stop)
    {
        while (bytes > 0)
        {
            if (const auto ending = waitFor (pipe, stop))
                return *ending;
            const auto got = ::read (pipe, into, bytes);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (got <= 0)
            {
                // The process ended its samples early: a decoder that failed, or one that said nothing of it.
                pipeEnded = true;
                const auto how = finish (stop);
                return how == Outcome::decoded ? Outcome::unreadable : how;
            }
            watch.wrote();
            into += got;
            bytes -= (size_t) got;
        }
        return Outcome::decoded;
    }

    /** Waits for the process to end, and says how it ended. */
    Outcome finish (const nam::StopQuestion& stop)
    {
        while (! reaped)
        {
            int exit = 0;
            const auto gone = ::waitpid (pid, &exit, WNOHANG);
            if (gone == pid)
            {
                reaped = true;
                status = ! WIFEXITED (exit) ? Outcome::failed
                         : WEXITSTATUS (exit) == childDecode::decoded     ? Outcome::decoded
                         : WEXITSTATUS (exit) == childDecode::unreadable  ? Outcome::unreadable
                         : WEXITSTATUS (exit) == childDecode::cutShort    ? Outcome::cutShort
                         : WEXITSTATUS (exit) == childDecode::startsLate  ? Outcome::startsLate
                         : WEXITSTATUS (exit) == childDecode::notRunnable ? Outcome::notStarted
                                                                          : Outcome::failed;
                break;
            }
            if (gone < 0 && errno != EINTR)
                return Outcome::failed;
            if (const auto ending = waitFor (pipeEnded ? ended : pipe, stop))
                return *ending;
            if (! pipeEnded)
                surplus = surplus || drain();
        }
        // Bytes beyond the samples asked for come from a process that no longer does what it was asked.
        return surplus && status == Outcome::decoded ? Outcome::unreadable : status;
    }

private:
    /** Waits until `descriptor` can be read or has ended, asking the stop question between waits and looking
        whether the process still gets on; what ends the decoding instead (stopped, stalled, or failed when its
        time is up or by the poll), or nothing once there is something to read. With no descriptor (a kernel that
        gives none for the process) a question's time passes. */
    std::optional<Outcome> waitFor (int descriptor, const nam::StopQuestion& stop)
    {
        for (;;)
        {
            if (stop.stopRequested())
                return Outcome::stopped;
            const auto left = (wallMicroseconds - platform::elapsedSince (started, platform::microsecondsNow())) / 1000;
            if (left <= 0)
                return Outcome::failed;
            pollfd ready { descriptor, POLLIN, 0 };
            const int got = ::poll (&ready, 1, (int) std::min<long long> (left, questionMilliseconds));
            if (got > 0 || (got == 0 && descriptor < 0))
                return std::nullopt;
            if (got < 0 && errno != EINTR)
                return Outcome::failed;
            // Only while nothing is there to read: a process blocked on a full pipe waits for this thread.
            if (got == 0 && watch.stalled())
                return Outcome::stalled;
        }
    }

    /** Reads and drops what the pipe holds; whether it held anything. */
    bool drain()
    {
        std::array<char, 4096> scrap;
        const auto got = ::read (pipe, scrap.data(), scrap.size());
        pipeEnded = got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN);
        if (got > 0)
            watch.wrote();
        return got > 0;
    }

    pid_t pid;
    int pipe;
    int ended;
    StallWatch watch;
    const std::int64_t started; // on the program's clock
    bool reaped = false, pipeEnded = false, surplus = false;
    Outcome status = Outcome::failed;
};

juce::File findProgram()
{
    constexpr const char* name = "tarvolen-decode";
    std::array<char, 4096> self {};
    const auto length = ::readlink ("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0)
        return juce::File ("/proc/self/exe").getSiblingFile (name);
    const juce::File running (juce::String::fromUTF8 (self.data(), (int) length));
    const auto beside = running.getSiblingFile (name);
#if defined(TARVOLEN_DECODER_BUILD_PATH) && defined(TARVOLEN_BUILD_TREE)
    // An installed program never runs a decoder from wherever it happened to be built.
    if (! beside.existsAsFile() && running.isAChildOf (juce::File (TARVOLEN_BUILD_TREE)))
        return juce::File (TARVOLEN_DECODER_BUILD_PATH);
#endif
    return beside;
}

/** Starts the decoding process on the file open on `descriptor`, its samples coming through the pipe `samples`;
    -1 when it does not start. Nothing but the file and the pipe's end goes to it: no other descriptor, no
    environment, no signal the program blocks or ignores. */
pid_t spawn (int descriptor, int samples, const childDecode::Request& request)
{
    const auto programPath = DecoderWall::program().getFullPathName().toStdString();
    auto arguments = request.arguments();
    std::vector<char*> argv { const_cast<char*> (programPath.c_str()) };
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    char* noEnvironment[] = { nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init (&actions);
    posix_spawnattr_init (&attributes);
    posix_spawn_file_actions_adddup2 (&actions, descriptor, STDIN_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, samples, STDOUT_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);
    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setsigdefault (&attributes, &all);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // posix_spawn, not fork: the program has threads, and the child runs nothing of the program's before its exec.
    if (::posix_spawn (&pid, programPath.c_str(), &actions, &attributes, argv.data(), noEnvironment) != 0)
        pid = -1;
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    return pid;
}
} // namespace

const juce::File& DecoderWall::program()
{
    static const juce::File found = findProgram();
    return found;
}

DecoderWall::Outcome DecoderWall::decode (int descriptor, const childDecode::Request& request,
                                          juce::AudioBuffer<float>& samples, const nam::StopQuestion& stop)
{
    int pipe[2];
    if (::pipe2 (pipe, O_CLOEXEC) != 0)
        return Outcome::failed;
    // A megabyte in the pipe: the process decodes ahead while this thread copies.
    ::fcntl (pipe[1], F_SETPIPE_SZ, 1 << 20);
    const auto pid = spawn (descriptor, pipe[1], request);
    ::close (pipe[1]);
    if (pid < 0)
    {
        ::close (pipe[0]);
        return Outcome::notStarted;
    }
    Child child (pid, pipe[0]);

    std::vector<float> piece ((size_t) childDecode::framesPerPiece);
    for (juce::int64 start = 0; start < request.frames; start += childDecode::framesPerPiece)
    {
        const int count = (int) std::min<juce::int64> (childDecode::framesPerPiece, request.frames - start);
        for (int ch = 0; ch < request.channels; ++ch)
        {
            if (const auto got = child.receive (reinterpret_cast<char*> (piece.data()), (size_t) count * sizeof (float), stop);
                got != Outcome::decoded)
                return got;
            samples.copyFrom (ch, (int) start, piece.data(), count);
        }
    }
    if (request.channels == 1)
        samples.copyFrom (1, 0, samples, 0, 0, (int) request.frames);
    return child.finish (stop);
}
} // namespace rig::decoding
