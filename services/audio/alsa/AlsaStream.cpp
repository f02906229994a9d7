#include "services/audio/alsa/AlsaStream.h"

#include "services/audio/BoundedWait.h"
#include "services/audio/alsa/GraphCycle.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <limits>
#include <poll.h>
#include <set>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

static_assert (JUCE_LITTLE_ENDIAN, "the sample formats below are the machine's own");

namespace services
{
namespace
{
enum class SampleKind
{
    float32,
    int32,
    int24packed,
    int24in32,
    int16
};

struct SampleFormat
{
    snd_pcm_format_t alsa;
    SampleKind kind;
    int bytes, bits;
};

// Best first, as a plug-in or card offers them.
constexpr SampleFormat sampleFormats[] = {
    { SND_PCM_FORMAT_FLOAT_LE, SampleKind::float32, 4, 32 }, { SND_PCM_FORMAT_S32_LE, SampleKind::int32, 4, 32 },
    { SND_PCM_FORMAT_S24_3LE, SampleKind::int24packed, 3, 24 }, { SND_PCM_FORMAT_S24_LE, SampleKind::int24in32, 4, 24 },
    { SND_PCM_FORMAT_S16_LE, SampleKind::int16, 2, 16 },
};

constexpr int waitSliceMs = 500;
// Errors recovered one after the other with nothing read or written between them: the PCM is not coming back.
constexpr int mostRecoveriesInARow = 16;
constexpr int firstCycleWaitMs = 5000;
constexpr int mostDescriptors = 16;
// A sound server's route holds enough for a graph's largest cycle on top of the program's own and its margin.
constexpr snd_pcm_uframes_t leastServerBuffer = 4096;
// Below the sound server's own threads, above everything a desktop runs unprivileged.
constexpr int realtimePriority = 70;
// The least a server's route keeps queued ahead of the graph, in whole cycles: two of 64 frames at 48 kHz, one from
// 128 on. A thread woken late by a cycle or two on a busy desktop rides it without a hole (at 64 one cycle was ridden
// too seldom: holes five to thirteen times aplay's, against about twice with two); the player hears the margin on
// every note, so it stays a small part of the ~10 ms a rig's whole round trip may take (at 64 the route takes ~5 ms).
constexpr double leastMarginSeconds = 0.0025;
// The least of the cycles over which the route must be seen to hold a whole graph cycle more than its due before a
// cycle's output is dropped. A look as a cycle begins can come between the graph's capture and its playback of the
// same cycle (the two run on threads of their own), a cycle too high: only the least of the looks counts, and one of
// them at least is taken between two cycles, where the graph is done with both sides.
constexpr int leadWatchCycles = 8;

float readSample (const unsigned char* at, SampleKind kind) noexcept
{
    switch (kind)
    {
        case SampleKind::float32: { float v; std::memcpy (&v, at, 4); return v; }
        case SampleKind::int32: { std::int32_t v; std::memcpy (&v, at, 4); return (float) v * (1.0f / 2147483648.0f); }
        case SampleKind::int24packed:
        {
            const auto v = (std::int32_t) ((std::uint32_t) at[0] << 8 | (std::uint32_t) at[1] << 16 | (std::uint32_t) at[2] << 24);
            return (float) (v >> 8) * (1.0f / 8388608.0f);
        }
        case SampleKind::int24in32:
        {
            std::uint32_t v;
            std::memcpy (&v, at, 4);
            return (float) ((std::int32_t) (v << 8) >> 8) * (1.0f / 8388608.0f);
        }
        case SampleKind::int16: { std::int16_t v; std::memcpy (&v, at, 2); return (float) v * (1.0f / 32768.0f); }
    }
    return 0.0f;
}

void writeSample (unsigned char* at, SampleKind kind, float sample) noexcept
{
    const double x = juce::jlimit (-1.0, 1.0, (double) sample);
    switch (kind)
    {
        case SampleKind::float32: { const float v = (float) x; std::memcpy (at, &v, 4); return; }
        case SampleKind::int32: { const auto v = (std::int32_t) juce::jlimit (-2147483648.0, 2147483647.0, x * 2147483648.0); std::memcpy (at, &v, 4); return; }
        case SampleKind::int24packed:
        {
            const auto v = (std::int32_t) juce::jlimit (-8388608.0, 8388607.0, x * 8388608.0);
            at[0] = (unsigned char) v;
            at[1] = (unsigned char) (v >> 8);
            at[2] = (unsigned char) (v >> 16);
            return;
        }
        case SampleKind::int24in32: { const auto v = (std::int32_t) juce::jlimit (-8388608.0, 8388607.0, x * 8388608.0); std::memcpy (at, &v, 4); return; }
        case SampleKind::int16: { const auto v = (std::int16_t) juce::jlimit (-32768.0, 32767.0, x * 32768.0); std::memcpy (at, &v, 2); return; }
    }
}

/** One side's PCM and its buffers, set up on the message thread, then used by the stream's thread alone. */
struct Side
{
    snd_pcm_t* pcm = nullptr;
    bool capture = false;
    SampleFormat format {};
    int channels = 0;
    int latency = 0;
    bool serverRoute = false;                // a sound server's ALSA layer (PipeWire's, PulseAudio's): a plug-in's PCM
    int margin = 0;                          // playback on a server's route: frames of silence kept ahead, a late cycle's ride
    snd_pcm_uframes_t bufferFrames = 0;
    unsigned int rate = 0;
    std::vector<unsigned char> interleaved; // one cycle
    juce::AudioBuffer<float> samples;       // one cycle, a channel each
    int recoveries = 0;                      // in a row, without a frame moved
    std::uint64_t moved = 0;                 // frames read or written since the last prepare

    ~Side()
    {
        if (pcm != nullptr)
            snd_pcm_close (pcm);
    }

    /** Opens and sets the PCM up for `wanted` channels (within what it takes) of `frames` a cycle; an error text
        or empty. */
    juce::String open (const juce::String& id, bool forCapture, int wanted, double sampleRate, int frames)
    {
        capture = forCapture;
        const auto direction = capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
        if (const int err = snd_pcm_open (&pcm, id.toRawUTF8(), direction, SND_PCM_NONBLOCK); err < 0)
        {
            pcm = nullptr;
            if (err == -EBUSY)
                return "The device \"" + id + "\" is busy (another application is using it).";
            return "Could not open " + juce::String (capture ? "input" : "output") + " device \"" + id + "\": " + snd_strerror (err);
        }
        snd_pcm_hw_params_t* hw;
        snd_pcm_hw_params_alloca (&hw);
        if (snd_pcm_hw_params_any (pcm, hw) < 0)
            return "Broken configuration for this PCM: no configurations available";
        if (snd_pcm_hw_params_set_access (pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0)
            return "The device \"" + id + "\" takes no interleaved samples";
        const auto* chosen = std::find_if (std::begin (sampleFormats), std::end (sampleFormats), [&] (const SampleFormat& f) {
            return snd_pcm_hw_params_test_format (pcm, hw, f.alsa) == 0;
        });
        if (chosen == std::end (sampleFormats))
            return "device doesn't support a compatible PCM format";
        format = *chosen;
        unsigned int least = 1, most = 1;
        snd_pcm_hw_params_get_channels_min (hw, &least);
        snd_pcm_hw_params_get_channels_max (hw, &most);
        channels = (int) juce::jlimit (least, std::max (least, most), (unsigned int) std::max (wanted, 1));
        rate = (unsigned int) sampleRate;
        // A sound server's ALSA layer runs the stream in the server's graph, one period a graph cycle and the period
        // as the node's wished latency: the period is the cycle, and the buffer only room enough for the graph's
        // largest cycle (what is kept queued, not the room, makes the latency).
        serverRoute = snd_pcm_type (pcm) == SND_PCM_TYPE_IOPLUG;
        unsigned int periods = 4;
        auto periodFrames = (snd_pcm_uframes_t) frames;
        auto bufferSize = std::max ((snd_pcm_uframes_t) frames * 8, leastServerBuffer);
        int dir = 0;
        const auto failed = [] (int err) { return err < 0; };
        if (failed (snd_pcm_hw_params_set_format (pcm, hw, format.alsa))
            || failed (snd_pcm_hw_params_set_rate_near (pcm, hw, &rate, nullptr))
            || failed (snd_pcm_hw_params_set_channels (pcm, hw, (unsigned int) channels))
            || (! serverRoute && failed (snd_pcm_hw_params_set_periods_near (pcm, hw, &periods, &dir)))
            || failed (snd_pcm_hw_params_set_period_size_near (pcm, hw, &periodFrames, &dir))
            || (serverRoute && failed (snd_pcm_hw_params_set_buffer_size_near (pcm, hw, &bufferSize)))
            || failed (snd_pcm_hw_params (pcm, hw)))
            return "The device \"" + id + "\" refused the rate, channels or buffer size";
        snd_pcm_hw_params_get_period_size (hw, &periodFrames, &dir);
        snd_pcm_hw_params_get_periods (hw, &periods, &dir);
        snd_pcm_hw_params_get_buffer_size (hw, &bufferFrames);
        latency = (int) periodFrames * ((int) periods - 1);
        if (serverRoute && ! capture)
            margin = frames * std::max (1, (int) std::ceil (leastMarginSeconds * rate / frames));

        // Started by the first cycle's frames (after the margin, on a server's route); never stopped by an over- or
        // underrun, whose gap is played as silence.
        snd_pcm_sw_params_t* sw;
        snd_pcm_sw_params_alloca (&sw);
        snd_pcm_uframes_t boundary = 0;
        if (failed (snd_pcm_sw_params_current (pcm, sw)) || failed (snd_pcm_sw_params_get_boundary (sw, &boundary))
            || failed (snd_pcm_sw_params_set_silence_threshold (pcm, sw, 0))
            || failed (snd_pcm_sw_params_set_silence_size (pcm, sw, boundary))
            || failed (snd_pcm_sw_params_set_start_threshold (pcm, sw, (snd_pcm_uframes_t) (frames + margin)))
            || failed (snd_pcm_sw_params_set_stop_threshold (pcm, sw, boundary)) || failed (snd_pcm_sw_params (pcm, sw))
            || failed (snd_pcm_prepare (pcm)) || failed (prefill (margin)))
            return "The device \"" + id + "\" refused its software setup";
        if (snd_pcm_poll_descriptors_count (pcm) > mostDescriptors - 1)
            return "The device \"" + id + "\" waits on too many descriptors";

        interleaved.assign ((size_t) (frames * channels * format.bytes), 0);
        samples.setSize (channels, frames);
        samples.clear();
        return {};
    }

    /** Queues `count` frames of silence ahead of the first cycle, after a prepare. */
    int prefill (int count) noexcept
    {
        std::array<unsigned char, 4096> silence {};
        const int frameBytes = channels * format.bytes;
        for (int left = count; left > 0;)
        {
            const auto moved = snd_pcm_writei (pcm, silence.data(), (snd_pcm_uframes_t) std::min (left, (int) silence.size() / frameBytes));
            if (moved < 0)
                return (int) moved;
            left -= (int) moved;
        }
        return 0;
    }

    /** Frames between a sample at the stream's end and the interface, now: for a capture, how long ago the last
        sample read was taken; for a playback, how long until the last one written plays. -1 when the PCM cannot
        tell. The stream's thread. */
    int delayNow() noexcept
    {
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay (pcm, &delay) < 0)
            return -1;
        return (int) std::max<snd_pcm_sframes_t> (delay, 0);
    }

    void toSamples (int frames) noexcept
    {
        for (int c = 0; c < channels; ++c)
        {
            auto* out = samples.getWritePointer (c);
            for (int i = 0; i < frames; ++i)
                out[i] = readSample (interleaved.data() + (size_t) ((i * channels + c) * format.bytes), format.kind);
        }
    }

    void fromSamples (int frames) noexcept
    {
        for (int c = 0; c < channels; ++c)
        {
            const auto* in = samples.getReadPointer (c);
            for (int i = 0; i < frames; ++i)
                writeSample (interleaved.data() + (size_t) ((i * channels + c) * format.bytes), format.kind, in[i]);
        }
    }
};
/** The ids of this process's threads. */
std::set<pid_t> threadIds()
{
    std::set<pid_t> ids;
    if (DIR* tasks = opendir ("/proc/self/task"))
    {
        while (const dirent* entry = readdir (tasks))
            if (const auto id = (pid_t) std::atol (entry->d_name); id > 0)
                ids.insert (id);
        closedir (tasks);
    }
    return ids;
}

/** A sound server's ALSA plug-in moves each cycle between the graph and the PCM's ring on threads it starts in the
    process as the PCM opens: late there, the graph goes on without the stream whatever the stream keeps queued. Where
    the desktop gave no real-time scheduling to them (no RTKit reachable) but the process may grant it, the threads
    that appeared while the stream opened run at the stream's own priority and one above it. */
void raiseThreadsStartedSince (const std::set<pid_t>& before)
{
    const sched_param priority { realtimePriority + 1 };
    for (const auto id : threadIds())
        if (before.count (id) == 0 && sched_getscheduler (id) == SCHED_OTHER)
            sched_setscheduler (id, SCHED_FIFO, &priority);
}

} // namespace

struct AlsaStream::State
{
    explicit State (int cycleFrames) : frames (cycleFrames), cycleSeen (cycleFrames) {}

    Side capture, playback;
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
    Waited wait (Side& side) noexcept
    {
        std::array<pollfd, mostDescriptors> fds {};
        const int count = std::max (snd_pcm_poll_descriptors (side.pcm, fds.data(), mostDescriptors - 1), 0);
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
    bool recover (Side& side, long error) noexcept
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
    bool transfer (Side& side) noexcept
    {
        const int frameBytes = side.channels * side.format.bytes;
        int done = 0;
        while (done < frames)
        {
            if (stopping.load())
                return false;
            auto* at = side.interleaved.data() + (size_t) (done * frameBytes);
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
    const auto threadsBefore = threadIds();
    // The capture first: some drivers refuse the other order.
    if (setup.inputChannels > 0 && setup.inputId.isNotEmpty())
    {
        s->hasCapture = true;
        if ((error = s->capture.open (setup.inputId, true, setup.inputChannels, setup.sampleRate, setup.bufferSize)).isNotEmpty())
            return nullptr;
        for (int c = 0; c < s->capture.channels; ++c)
            s->inputPointers.push_back (s->capture.samples.getReadPointer (c));
    }
    if (! setup.outputs.isZero() && setup.outputId.isNotEmpty())
    {
        s->hasPlayback = true;
        if ((error = s->playback.open (setup.outputId, false, setup.outputs.getHighestBit() + 1, setup.sampleRate,
                                       setup.bufferSize))
                .isNotEmpty())
            return nullptr;
        s->outputs = setup.outputs;
        s->outputs.setRange (s->playback.channels, std::max (s->outputs.getHighestBit() + 1 - s->playback.channels, 0), false);
        for (int c = s->outputs.findNextSetBit (0); c >= 0; c = s->outputs.findNextSetBit (c + 1))
            s->outputPointers.push_back (s->playback.samples.getWritePointer (c));
    }
    if (! s->hasCapture && ! s->hasPlayback)
    {
        error = "no channels";
        return nullptr;
    }
    s->wakeFd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s->wakeFd < 0)
    {
        error = "no wake-up for the device's thread";
        return nullptr;
    }
    s->callback = setup.callback;
    if ((s->hasCapture && s->capture.serverRoute) || (s->hasPlayback && s->playback.serverRoute))
        raiseThreadsStartedSince (threadsBefore);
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
