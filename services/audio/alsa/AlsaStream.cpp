#include "services/audio/alsa/AlsaStream.h"

#include "services/audio/alsa/AlsaPcm.h"
#include "services/audio/alsa/AlsaPluginThreads.h"
#include "services/audio/BoundedWait.h"
#include "services/audio/alsa/GraphCycle.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <limits>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace services
{
namespace
{
constexpr int waitSliceMs = 500;
// Errors recovered one after the other with nothing read or written between them: the PCM is not coming back.
constexpr int mostRecoveriesInARow = 16;
constexpr int firstCycleWaitMs = 5000;
// Below the sound server's own threads, above everything a desktop runs unprivileged; the plug-in's threads, which
// carry each cycle between the graph and the PCMs, one above.
constexpr int realtimePriority = 70;
// The least of the cycles over which the route must be seen to hold a whole graph cycle more than its due before a
// cycle's output is dropped. A look as a cycle begins can come between the graph's capture and its playback of the
// same cycle (the two run on threads of their own), a cycle too high: only the least of the looks counts, and one of
// them at least is taken between two cycles, where the graph is done with both sides.
constexpr int leadWatchCycles = 8;
} // namespace

struct AlsaStream::State
{
    explicit State (int cycleFrames) : frames (cycleFrames), cycleSeen (cycleFrames) {}

    AlsaPcm capture, playback;
    bool hasCapture = false, hasPlayback = false;
    bool serverDuplex = false;               // both sides on a sound server's route
    int frames = 0;
    juce::BigInteger outputs;
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;
    int wakeFd = -1;
    std::atomic<bool> stopping { false };
    std::atomic<bool> ended { false };
    std::atomic<bool> failed { false };
    std::atomic<int> cycles { 0 };
    std::atomic<int> xruns { 0 };
    // A server's route: the graph's cycle (0 until known), and the delays each side had at the end of the last cycle
    // that kept time (-1 until one did).
    std::atomic<int> graphCycle { 0 }, captureDelay { -1 }, playbackDelay { -1 };
    std::atomic<double> graphRate { 0.0 };
    GraphCycle cycleSeen;                    // the stream's thread only
    bool captureBehind = false;              // the stream's thread only: the playback ran dry, the capture did not
    // The stream's thread only: the least lead over the due seen since the last decision, over how many cycles, and
    // whether a look between two cycles was among them.
    snd_pcm_sframes_t leastLead = std::numeric_limits<snd_pcm_sframes_t>::max();
    int leadCycles = 0;
    bool leadSeenBetweenCycles = false;
    std::uint32_t probeNoise = 1;            // the stream's thread only
    // Written by the thread before `failed`; the text is made by whoever reads it, so the thread allocates nothing.
    const char* failurePrefix = "";
    int failureCode = 0;

    juce::String failureText() const { return juce::String (failurePrefix) + snd_strerror (failureCode); }
    juce::SpinLock callbackLock; // the thread only tries it
    juce::AudioIODeviceCallback* callback = nullptr;

    ~State()
    {
        if (wakeFd >= 0)
            close (wakeFd);
    }

    enum class Waited
    {
        stop,
        again
    };

    /** Waits up to a slice for `side` to be ready, or for the stop. */
    Waited wait (AlsaPcm& side) noexcept
    {
        std::array<pollfd, AlsaPcm::mostDescriptors> fds {};
        const int count = std::max (snd_pcm_poll_descriptors (side.pcm, fds.data(), AlsaPcm::mostDescriptors - 1), 0);
        fds[(size_t) count] = { wakeFd, POLLIN, 0 };
        const int ready = poll (fds.data(), (nfds_t) count + 1, waitSliceMs);
        // The wake-up is written only once the stop is stored: the flag alone tells.
        if (stopping.load())
            return Waited::stop;
        // A plug-in's descriptor (a sound server's wake-up) is cleared by the PCM's own reading of what it said.
        unsigned short events = 0;
        if (ready > 0)
            snd_pcm_poll_descriptors_revents (side.pcm, fds.data(), (unsigned int) count, &events);
        return Waited::again;
    }

    void fail (int code, const char* prefix = "") noexcept
    {
        failurePrefix = prefix;
        failureCode = code;
        failed.store (true);
    }

    /** An error of `side`'s read or write: an over- or underrun is started again; anything else, or errors with
        nothing moved between them, ends the stream. */
    bool recover (AlsaPcm& side, long error) noexcept
    {
        if (++side.recoveries > mostRecoveriesInARow)
        {
            fail ((int) error, "the device keeps failing: ");
            return false;
        }
        if (error == -ESTRPIPE && snd_pcm_resume (side.pcm) == 0)
            return true;
        if (error != -EPIPE && error != -ESTRPIPE)
        {
            fail ((int) error);
            return false;
        }
        // One hole however many sides ran dry for it: the output's, where there is one.
        if (! side.capture || ! hasPlayback)
            ++xruns;
        side.moved = 0;
        // The cycles the capture gathered meanwhile would play after the margin, late by as many for good: they go.
        captureBehind = ! side.capture;
        // On a server's route with a capture, what the capture gathered while the playback ran dry makes the margin
        // again as far as it goes, played where silence would be: the hole lasts no longer than the dry spell.
        // A graph cycle grown past the stream's takes more at each pull than one of the stream's cycles: the route
        // keeps that much more ahead until it follows, or it runs dry at every pull.
        int silence = side.capture ? side.margin : side.margin + cycleBeyondStreams();
        if (! side.capture && serverDuplex)
            silence -= (int) std::clamp<snd_pcm_sframes_t> (snd_pcm_avail_update (capture.pcm), 0, silence);
        int err = snd_pcm_prepare (side.pcm);
        if (err >= 0)
            err = side.prefill (silence);
        if (err < 0)
        {
            fail (err);
            return false;
        }
        if (side.capture)
        {
            cycleSeen.restart();
            snd_pcm_start (side.pcm);
        }
        return true;
    }

    /** On a server's route, the frames by which the graph's cycle, as last told, is longer than the stream's. */
    int cycleBeyondStreams() const noexcept
    {
        return std::max (graphCycle.load() - frames, 0);
    }

    /** Reads or writes one cycle of `side`; false on the stop or a failure. */
    bool transfer (AlsaPcm& side) noexcept
    {
        const int frameBytes = side.channels * side.format.bytes;
        int done = 0;
        while (done < frames)
        {
            if (stopping.load())
                return false;
            auto* at = side.interleaved->data() + (size_t) (done * frameBytes);
            const auto moved = side.capture ? snd_pcm_readi (side.pcm, at, (snd_pcm_uframes_t) (frames - done))
                                            : snd_pcm_writei (side.pcm, at, (snd_pcm_uframes_t) (frames - done));
            if (moved > 0)
            {
                done += (int) moved;
                side.moved += (std::uint64_t) moved;
                side.recoveries = 0;
            }
            else if (moved == 0 || moved == -EAGAIN)
            {
                if (wait (side) == Waited::stop)
                    return false;
            }
            else if (! recover (side, moved))
                return false;
        }
        return true;
    }

    /** Where a server route's capture stands: the graph's cycle read from it once known, or the graph's rate where the
        server converts. */
    void lookAtCapture() noexcept
    {
        const auto available = snd_pcm_avail_update (capture.pcm);
        if (available < 0)
            return;
        if (const int cycle = cycleSeen.seen (capture.moved + (std::uint64_t) available); cycle > 0)
            graphCycle.store (cycle);
        else
            graphRate.store (cycleSeen.graphRate ((double) capture.rate));
    }

    /** On a server's route with both sides, as a cycle begins: what the route holds beyond its due (its margin and
        the cycle under way), once it held a whole graph cycle more at every look for some cycles, goes; whether this
        cycle's output goes unplayed for it. A playback that starts again cycles after the capture (as the sound
        server's ALSA layer starts it after an underrun) leaves the capture's cycles of the meantime to be played
        after it, late by as many for good. The capture's backlog goes first, which leaves the playback's margin
        whole; then the output of as many cycles as it takes, one a watch, which bring the route back to its due. */
    bool shedExcess() noexcept
    {
        noteLead();
        if (++leadCycles < leadWatchCycles || ! leadSeenBetweenCycles)
            return false;
        const auto step = (snd_pcm_sframes_t) std::max (frames, graphCycle.load());
        auto excess = leastLead >= step ? leastLead : 0;
        leastLead = std::numeric_limits<snd_pcm_sframes_t>::max();
        leadCycles = 0;
        leadSeenBetweenCycles = false;
        if (const auto backlog = snd_pcm_avail_update (capture.pcm) - frames; excess > 0 && backlog > 0)
            excess -= skipCapture (std::min (excess, backlog));
        return excess >= step;
    }

    void noteLead() noexcept
    {
        leastLead = std::min (leastLead, leadOverDue());
    }

    /** On a server's duplex route, the frames between the capture and the playback (gathered and not read, written
        and not played) beyond the route's due: its margin and the cycle under way, the graph's where it is the longer.
        0 when a PCM cannot tell. */
    snd_pcm_sframes_t leadOverDue() noexcept
    {
        const auto room = snd_pcm_avail_update (playback.pcm);
        const auto gathered = snd_pcm_avail_update (capture.pcm);
        if (room < 0 || gathered < 0)
            return 0;
        return (snd_pcm_sframes_t) playback.bufferFrames - room + gathered - (playback.margin + frames + cycleBeyondStreams());
    }

    /** After a start or an underrun on a server's duplex route: what the capture gathered beyond the route's due goes. */
    void trimCaptureToDue() noexcept
    {
        if (const auto over = leadOverDue(); over > 0)
            skipCapture (over);
    }

    /** Leaves only the capture's newest cycle to read. */
    void skipCaptureBacklog() noexcept
    {
        const auto available = snd_pcm_avail_update (capture.pcm);
        if (available <= frames)
            return;
        skipCapture (available - frames);
    }

    /** Skips up to `count` frames of what the capture gathered, unread; how many it skipped. */
    snd_pcm_sframes_t skipCapture (snd_pcm_sframes_t count) noexcept
    {
        const auto skipped = snd_pcm_forward (capture.pcm, (snd_pcm_uframes_t) count);
        if (skipped <= 0)
            return 0;
        capture.moved += (std::uint64_t) skipped;
        return skipped;
    }

    /** Now and then, between two of the stream's cycles, the capture is looked at once more, at a moment of its own:
        a graph cycle shorter than the stream's shows only there. False on the stop. */
    bool probeBetweenCycles() noexcept
    {
        if ((cycles.load() & 3) != 0 || snd_pcm_avail_update (capture.pcm) >= frames)
            return true;
        probeNoise = probeNoise * 1664525u + 1013904223u;
        const double fraction = 0.2 + 0.5 * (double) (probeNoise >> 8) / (double) (1u << 24);
        const auto ns = (long) (1.0e9 * fraction * frames / std::max (capture.rate, 1u));
        const timespec timeout { 0, ns };
        pollfd wake { wakeFd, POLLIN, 0 };
        ppoll (&wake, 1, &timeout, nullptr);
        if (stopping.load())
            return false;
        lookAtCapture();
        if (serverDuplex)
        {
            noteLead();
            leadSeenBetweenCycles = true;
        }
        return true;
    }

    /** The delays at the end of a cycle that kept time (nothing more to read already). */
    void measureDelays() noexcept
    {
        if (hasCapture && snd_pcm_avail_update (capture.pcm) >= frames)
            return;
        if (hasCapture)
            captureDelay.store (capture.delayNow());
        if (hasPlayback)
            playbackDelay.store (playback.delayNow());
    }

    /** Opens the sides `setup` asks for, the capture first (some drivers refuse the other order), and raises the
        threads a sound server's plug-in started for them; an error text or empty. */
    juce::String openPcms (const Setup& setup)
    {
        const AlsaPluginThreads pluginThreads;
        if (setup.inputChannels > 0 && setup.inputId.isNotEmpty())
        {
            hasCapture = true;
            if (auto error = capture.open (setup.inputId, true, setup.inputChannels, setup.sampleRate, setup.bufferSize);
                error.isNotEmpty())
                return error;
            for (int c = 0; c < capture.channels; ++c)
                inputPointers.push_back (capture.samples.getReadPointer (c));
        }
        if (! setup.outputs.isZero() && setup.outputId.isNotEmpty())
        {
            hasPlayback = true;
            if (auto error = playback.open (setup.outputId, false, setup.outputs.getHighestBit() + 1, setup.sampleRate,
                                            setup.bufferSize);
                error.isNotEmpty())
                return error;
            outputs = setup.outputs;
            outputs.setRange (playback.channels, std::max (outputs.getHighestBit() + 1 - playback.channels, 0), false);
            for (int c = outputs.findNextSetBit (0); c >= 0; c = outputs.findNextSetBit (c + 1))
                outputPointers.push_back (playback.samples.getWritePointer (c));
        }
        if (! hasCapture && ! hasPlayback)
            return "no channels";
        if ((hasCapture && capture.serverRoute) || (hasPlayback && playback.serverRoute))
            pluginThreads.raise (realtimePriority + 1);
        return {};
    }

    void run() noexcept
    {
        pthread_setname_np (pthread_self(), "Tarvolen ALSA");
        // As a JACK server's clients run: a desktop that grants it (RTKit's limits, a real-time group) keeps the
        // cycle ahead of everything unprivileged; refused, the thread runs as it was.
        const sched_param priority { realtimePriority };
        pthread_setschedparam (pthread_self(), SCHED_FIFO, &priority);
        const bool serverCapture = hasCapture && capture.serverRoute;
        // What the capture gathered before the first cycle would be queued behind the margin for good, as after an
        // underrun: the first cycle reads the newest only.
        captureBehind = hasPlayback;
        if (hasCapture)
            snd_pcm_start (capture.pcm);
        while (! stopping.load())
        {
            bool dropOutput = false;
            if (hasCapture)
            {
                if (std::exchange (captureBehind, false))
                {
                    if (serverDuplex)
                        trimCaptureToDue();
                    else
                        skipCaptureBacklog();
                }
                else if (serverDuplex)
                    dropOutput = shedExcess();
                if (serverCapture)
                    lookAtCapture();
                if (! transfer (capture))
                    break;
                capture.toSamples (frames);
            }
            {
                const juce::SpinLock::ScopedTryLockType lock (callbackLock);
                if (lock.isLocked() && callback != nullptr)
                    callback->audioDeviceIOCallbackWithContext (inputPointers.data(), (int) inputPointers.size(),
                                                                outputPointers.data(), (int) outputPointers.size(),
                                                                frames, {});
                else
                    for (auto* out : outputPointers)
                        juce::FloatVectorOperations::clear (out, frames);
            }
            ++cycles;
            if (hasPlayback && ! dropOutput)
            {
                playback.fromSamples (frames);
                if (! transfer (playback))
                    break;
            }
            if (serverCapture || (hasPlayback && playback.serverRoute))
                measureDelays();
            if (serverCapture && ! probeBetweenCycles())
                break;
        }
        ended.store (true);
    }
};

AlsaStream::AlsaStream (std::shared_ptr<State> s) : state (std::move (s))
{
}

std::unique_ptr<AlsaStream> AlsaStream::open (const Setup& setup, juce::String& error)
{
    auto s = std::make_shared<State> (setup.bufferSize);
    if (error = s->openPcms (setup); error.isNotEmpty())
        return nullptr;
    s->wakeFd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s->wakeFd < 0)
    {
        error = "no wake-up for the device's thread";
        return nullptr;
    }
    s->callback = setup.callback;
    s->serverDuplex = s->hasCapture && s->capture.serverRoute && s->hasPlayback && s->playback.serverRoute;

    std::unique_ptr<AlsaStream> stream (new AlsaStream (s));
    // The thread holds the state too: left to end by itself, it closes the PCMs as it ends.
    std::thread ([s] { s->run(); }).detach();
    if (! waitUntil ([&s] { return s->cycles.load() != 0 || s->ended.load(); }, firstCycleWaitMs))
    {
        error = "device didn't start";
        return nullptr;
    }
    if (s->failed.load())
    {
        error = s->failureText();
        return nullptr;
    }
    return stream;
}

AlsaStream::~AlsaStream()
{
    {
        const juce::SpinLock::ScopedLockType lock (state->callbackLock);
        state->callback = nullptr;
    }
    state->stopping.store (true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write (state->wakeFd, &one, sizeof (one));
    waitUntil ([this] { return state->ended.load(); }, stopBoundMs);
    // Ended, the thread only lets its hold of the state go; otherwise it lets go when it ends, the last to.
}

bool AlsaStream::hasFailed() const
{
    return state->failed.load();
}

juce::String AlsaStream::failure() const
{
    return state->failed.load() ? state->failureText() : juce::String();
}

int AlsaStream::inputChannels() const
{
    return state->hasCapture ? state->capture.channels : 0;
}

juce::BigInteger AlsaStream::activeOutputs() const
{
    return state->outputs;
}

double AlsaStream::sampleRate() const
{
    return (double) (state->hasPlayback ? state->playback.rate : state->capture.rate);
}

int AlsaStream::bitDepth() const
{
    return state->hasPlayback ? state->playback.format.bits : state->capture.format.bits;
}

int AlsaStream::inputLatency() const
{
    if (! state->hasCapture)
        return 0;
    const int measured = state->captureDelay.load();
    return state->capture.serverRoute && measured >= 0 ? measured : state->capture.latency;
}

int AlsaStream::outputLatency() const
{
    if (! state->hasPlayback)
        return 0;
    const int measured = state->playbackDelay.load();
    return state->playback.serverRoute && measured >= 0 ? measured : state->playback.latency;
}

int AlsaStream::graphCycle() const
{
    return state->graphCycle.load();
}

double AlsaStream::graphRate() const
{
    return state->graphRate.load();
}

int AlsaStream::cycleFrames() const
{
    return state->frames;
}

int AlsaStream::xruns() const
{
    return state->xruns.load();
}
} // namespace services
