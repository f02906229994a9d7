/*
 * Runs an audio callback on ALSA devices from a thread of its own. open sets up a PCM for each
 * side asked for, starts the thread and waits for its first cycle. A cycle reads the capture,
 * turns it into float channels, calls the callback and writes its output to the playback; waiting
 * for the device in those transfers sets the pace. The PCMs are non-blocking, so the waiting is
 * done in poll, where a stop can end it. Stream and thread share one State and talk through its
 * atomics and its callback lock, so the thread may outlive the stream.
 */
#include "services/audio/AlsaStream.h"

#include "services/audio/BoundedWait.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Samples are copied to and from native integers and floats with memcpy, while the formats
// requested are the little-endian ones.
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
    // Bytes are the room a sample takes in the buffer, bits its resolution: S24_LE fills 4 bytes
    // with 24 useful bits.
    int bytes, bits;
};

// Best first, as a plug-in or card offers them.
constexpr SampleFormat sampleFormats[] = {
    { SND_PCM_FORMAT_FLOAT_LE, SampleKind::float32, 4, 32 }, { SND_PCM_FORMAT_S32_LE, SampleKind::int32, 4, 32 },
    { SND_PCM_FORMAT_S24_3LE, SampleKind::int24packed, 3, 24 }, { SND_PCM_FORMAT_S24_LE, SampleKind::int24in32, 4, 24 },
    { SND_PCM_FORMAT_S16_LE, SampleKind::int16, 2, 16 },
};

// Longest single poll. The stop flag is looked at after each one, so a waiting thread sees a stop
// within half a second even without the wake-up.
constexpr int waitSliceMs = 500;
// Errors recovered one after the other with nothing read or written between them: the PCM is not coming back.
constexpr int mostRecoveriesInARow = 16;
constexpr int firstCycleWaitMs = 5000;
constexpr int mostDescriptors = 16;

// Integers are divided by their negative full scale: for int16, -32768 becomes -1.0 and 16384
// becomes 0.5. Floats pass unchanged, even beyond that range.
float readSample (const unsigned char* at, SampleKind kind) noexcept
{
    switch (kind)
    {
        case SampleKind::float32: { float v; std::memcpy (&v, at, 4); return v; }
        case SampleKind::int32: { std::int32_t v; std::memcpy (&v, at, 4); return (float) v * (1.0f / 2147483648.0f); }
        case SampleKind::int24packed:
        {
            // The three bytes go to the top of the word so that the shift back down carries the
            // sign: 00 00 80 becomes 0x80000000, then -8388608, then -1.0.
            const auto v = (std::int32_t) ((std::uint32_t) at[0] << 8 | (std::uint32_t) at[1] << 16 | (std::uint32_t) at[2] << 24);
            return (float) (v >> 8) * (1.0f / 8388608.0f);
        }
        case SampleKind::int24in32:
        {
            std::uint32_t v;
            std::memcpy (&v, at, 4);
            // The top byte is no part of the sample: it is shifted out, and bit 23 becomes the
            // sign on the way back.
            return (float) ((std::int32_t) (v << 8) >> 8) * (1.0f / 8388608.0f);
        }
        case SampleKind::int16: { std::int16_t v; std::memcpy (&v, at, 2); return (float) v * (1.0f / 32768.0f); }
    }
    return 0.0f;
}

// Clips to -1 to 1, scales by the negative full scale and limits again, since +1.0 lands one step
// above the largest integer: for int16 it gives 32768, which becomes 32767. The sums are done in
// double because a float cannot hold 2147483647 exactly.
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
    // Owned: the destructor closes it, also after an open that failed half-way.
    snd_pcm_t* pcm = nullptr;
    bool capture = false;
    SampleFormat format {};
    int channels = 0;
    int latency = 0;
    unsigned int rate = 0;
    std::vector<unsigned char> interleaved; // one cycle
    juce::AudioBuffer<float> samples;       // one cycle, a channel each
    int recoveries = 0;                      // in a row, without a frame moved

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
        // Non-blocking, so that reads and writes return -EAGAIN instead of holding the thread
        // where a stop cannot reach it.
        if (const int err = snd_pcm_open (&pcm, id.toRawUTF8(), direction, SND_PCM_NONBLOCK); err < 0)
        {
            // Nothing was opened, so the destructor must find nothing to close.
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
        // The table's order decides: of the formats the device takes, the earliest entry wins.
        const auto* chosen = std::find_if (std::begin (sampleFormats), std::end (sampleFormats), [&] (const SampleFormat& f) {
            return snd_pcm_hw_params_test_format (pcm, hw, f.alsa) == 0;
        });
        if (chosen == std::end (sampleFormats))
            return "device doesn't support a compatible PCM format";
        format = *chosen;
        unsigned int least = 1, most = 1;
        snd_pcm_hw_params_get_channels_min (hw, &least);
        snd_pcm_hw_params_get_channels_max (hw, &most);
        // The device's own limits come first: asked for 1 channel where it takes 2 to 8, it is
        // opened with 2.
        channels = (int) juce::jlimit (least, std::max (least, most), (unsigned int) std::max (wanted, 1));
        // Goes in as a wish and comes back as the nearest rate the device offers.
        rate = (unsigned int) sampleRate;
        // Period count and size are wishes too; the thread moves `frames` a cycle whatever period
        // is granted.
        unsigned int periods = 4;
        auto periodFrames = (snd_pcm_uframes_t) frames;
        int dir = 0;
        const auto failed = [] (int err) { return err < 0; };
        if (failed (snd_pcm_hw_params_set_format (pcm, hw, format.alsa))
            || failed (snd_pcm_hw_params_set_rate_near (pcm, hw, &rate, nullptr))
            || failed (snd_pcm_hw_params_set_channels (pcm, hw, (unsigned int) channels))
            || failed (snd_pcm_hw_params_set_periods_near (pcm, hw, &periods, &dir))
            || failed (snd_pcm_hw_params_set_period_size_near (pcm, hw, &periodFrames, &dir))
            || failed (snd_pcm_hw_params (pcm, hw)))
            return "The device \"" + id + "\" refused the rate, channels or buffer size";
        snd_pcm_hw_params_get_period_size (hw, &periodFrames, &dir);
        snd_pcm_hw_params_get_periods (hw, &periods, &dir);
        // Taken from the granted sizes, the buffer less one period: 4 periods of 256 frames give
        // 768.
        latency = (int) periodFrames * ((int) periods - 1);

        // Started by the first cycle's frames; never stopped by an over- or underrun, whose gap is played as
        // silence.
        snd_pcm_sw_params_t* sw;
        snd_pcm_sw_params_alloca (&sw);
        snd_pcm_uframes_t boundary = 0;
        if (failed (snd_pcm_sw_params_current (pcm, sw)) || failed (snd_pcm_sw_params_get_boundary (sw, &boundary))
            || failed (snd_pcm_sw_params_set_silence_threshold (pcm, sw, 0))
            || failed (snd_pcm_sw_params_set_silence_size (pcm, sw, boundary))
            || failed (snd_pcm_sw_params_set_start_threshold (pcm, sw, (snd_pcm_uframes_t) frames))
            || failed (snd_pcm_sw_params_set_stop_threshold (pcm, sw, boundary)) || failed (snd_pcm_sw_params (pcm, sw))
            || failed (snd_pcm_prepare (pcm)))
            return "The device \"" + id + "\" refused its software setup";
        // wait polls these together with the wake-up descriptor, so a PCM may bring 15 at most.
        if (snd_pcm_poll_descriptors_count (pcm) > mostDescriptors - 1)
            return "The device \"" + id + "\" waits on too many descriptors";

        // Sized once: AlsaStream::open keeps pointers into `samples`, which a later resize would
        // leave dangling.
        interleaved.assign ((size_t) (frames * channels * format.bytes), 0);
        samples.setSize (channels, frames);
        // An output channel that is not active gets no pointer in the callback, so this silence is
        // what it plays.
        samples.clear();
        return {};
    }

    // Splits the interleaved cycle by channel: in packed 24-bit stereo, channel 1 of frame 5
    // starts at byte (5 * 2 + 1) * 3 = 33.
    void toSamples (int frames) noexcept
    {
        for (int c = 0; c < channels; ++c)
        {
            auto* out = samples.getWritePointer (c);
            for (int i = 0; i < frames; ++i)
                out[i] = readSample (interleaved.data() + (size_t) ((i * channels + c) * format.bytes), format.kind);
        }
    }

    // The reverse of toSamples. It fills every channel of the PCM, active or not, so no stale
    // bytes are sent.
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
} // namespace

// Held by the stream and by its thread; whichever lets go last destroys it, which closes the PCMs
// and the wake-up descriptor.
struct AlsaStream::State
{
    Side capture, playback;
    bool hasCapture = false, hasPlayback = false;
    int frames = 0;
    juce::BigInteger outputs;
    // Both lists are filled before the thread starts and point into the sides' `samples`.
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;
    int wakeFd = -1;
    std::atomic<bool> stopping { false };
    std::atomic<bool> ended { false };
    std::atomic<bool> failed { false };
    // Only open reads it, to learn that the first cycle has come round.
    std::atomic<int> cycles { 0 };
    std::atomic<int> xruns { 0 };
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
        // Sits right behind the PCM's own descriptors. It is never read, so once written it ends
        // every later poll at once too.
        fds[(size_t) count] = { wakeFd, POLLIN, 0 };
        const int ready = poll (fds.data(), (nfds_t) count + 1, waitSliceMs);
        // The wake-up is written only once the stop is stored: the flag alone tells.
        if (stopping.load())
            return Waited::stop;
        // A plug-in's descriptor (a sound server's wake-up) is cleared by the PCM's own reading of what it said.
        unsigned short events = 0;
        if (ready > 0)
            snd_pcm_poll_descriptors_revents (side.pcm, fds.data(), (unsigned int) count, &events);
        // A timeout, an event and a failed poll all end here: the caller tries its read or write
        // again, which reports any error.
        return Waited::again;
    }

    // Happens at most once in a stream's life, since each caller then returns false and run leaves
    // its loop.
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
        // transfer resets the count whenever frames move, so it is the seventeenth error in a row
        // that ends the stream.
        if (++side.recoveries > mostRecoveriesInARow)
        {
            fail ((int) error, "the device keeps failing: ");
            return false;
        }
        // After a system suspend the PCM may go on where it was; when it cannot, it is prepared
        // afresh as after an overrun.
        if (error == -ESTRPIPE && snd_pcm_resume (side.pcm) == 0)
            return true;
        if (error != -EPIPE && error != -ESTRPIPE)
        {
            fail ((int) error);
            return false;
        }
        ++xruns;
        if (const int err = snd_pcm_prepare (side.pcm); err < 0)
        {
            fail (err);
            return false;
        }
        // Preparing leaves the PCM stopped. Playback starts again once enough frames are written,
        // but a capture is started here.
        if (side.capture)
            snd_pcm_start (side.pcm);
        return true;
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
            // A call may move part of the cycle: with 100 of 256 frames done, the next goes on at
            // frame 100 and asks for 156.
            auto* at = side.interleaved.data() + (size_t) (done * frameBytes);
            const auto moved = side.capture ? snd_pcm_readi (side.pcm, at, (snd_pcm_uframes_t) (frames - done))
                                            : snd_pcm_writei (side.pcm, at, (snd_pcm_uframes_t) (frames - done));
            if (moved > 0)
            {
                done += (int) moved;
                side.recoveries = 0;
            }
            else if (moved == 0 || moved == -EAGAIN)
            {
                // Waiting does not count as a recovery: a device that stays silent is waited for
                // until the stop.
                if (wait (side) == Waited::stop)
                    return false;
            }
            else if (! recover (side, moved))
                return false;
        }
        return true;
    }

    // A stop and a failure leave the loop the same way; only `failed` tells them apart.
    void run() noexcept
    {
        // Linux refuses thread names longer than 15 characters; this one has 13.
        pthread_setname_np (pthread_self(), "Tarvolen ALSA");
        // The playback needs no start here: its first full cycle reaches the start threshold.
        if (hasCapture)
            snd_pcm_start (capture.pcm);
        while (! stopping.load())
        {
            if (hasCapture)
            {
                if (! transfer (capture))
                    break;
                capture.toSamples (frames);
            }
            {
                // With the lock taken elsewhere the cycle plays silence rather than wait. The
                // outputs must be cleared then, as they still hold the previous cycle's sound.
                const juce::SpinLock::ScopedTryLockType lock (callbackLock);
                if (lock.isLocked() && callback != nullptr)
                    callback->audioDeviceIOCallbackWithContext (inputPointers.data(), (int) inputPointers.size(),
                                                                outputPointers.data(), (int) outputPointers.size(),
                                                                frames, {});
                else
                    for (auto* out : outputPointers)
                        juce::FloatVectorOperations::clear (out, frames);
            }
            // Counted before the write, so open may return while the first playback cycle is still
            // being written; an error there may show only through hasFailed.
            ++cycles;
            if (hasPlayback)
            {
                playback.fromSamples (frames);
                if (! transfer (playback))
                    break;
            }
        }
        // Must stay last: open and the destructor take it as the sign that the thread is done with
        // the devices and the callback.
        ended.store (true);
    }
};

AlsaStream::AlsaStream (std::shared_ptr<State> s) : state (std::move (s))
{
}

// Returns null with a text in `error` on failure. A return before the thread exists frees the
// state and so closes a PCM already opened.
std::unique_ptr<AlsaStream> AlsaStream::open (const Setup& setup, juce::String& error)
{
    auto s = std::make_shared<State>();
    s->frames = setup.bufferSize;
    // The capture first: some drivers refuse the other order.
    if (setup.inputChannels > 0 && setup.inputId.isNotEmpty())
    {
        s->hasCapture = true;
        if ((error = s->capture.open (setup.inputId, true, setup.inputChannels, setup.sampleRate, setup.bufferSize)).isNotEmpty())
            return nullptr;
        // The callback gets every channel the device was opened with, even if that is more than
        // were asked for.
        for (int c = 0; c < s->capture.channels; ++c)
            s->inputPointers.push_back (s->capture.samples.getReadPointer (c));
    }
    if (! setup.outputs.isZero() && setup.outputId.isNotEmpty())
    {
        s->hasPlayback = true;
        // Channels count from 0, so the highest active output decides how many are needed: outputs
        // 0 and 3 take 4 channels.
        if ((error = s->playback.open (setup.outputId, false, setup.outputs.getHighestBit() + 1, setup.sampleRate,
                                       setup.bufferSize))
                .isNotEmpty())
            return nullptr;
        s->outputs = setup.outputs;
        // Outputs the device lacks are dropped: with 0 and 3 asked for and 2 channels granted,
        // bits 2 and 3 are cleared and only 0 stays.
        s->outputs.setRange (s->playback.channels, std::max (s->outputs.getHighestBit() + 1 - s->playback.channels, 0), false);
        // Active outputs are handed over without gaps: for 0 and 3, the callback's second pointer
        // is channel 3.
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

    // Made before the thread, so that each failing return below stops the thread through the
    // destructor.
    std::unique_ptr<AlsaStream> stream (new AlsaStream (s));
    // The thread holds the state too: left to end by itself, it closes the PCMs as it ends.
    std::thread ([s] { s->run(); }).detach();
    // `ended` is watched too, so a device that fails at once is reported without sitting out the
    // five seconds.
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

// The order matters: the callback is taken away, the flag set, the thread woken, and its end
// awaited for a bounded time. Should that time run out, the thread still cannot reach the
// callback.
AlsaStream::~AlsaStream()
{
    {
        // Waits for a callback in progress; once the lock is held none is running, and none starts
        // afterwards.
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
    // The thread writes the text's parts without a lock, so they are read only once `failed` is
    // seen set.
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
    // With both sides open the playback speaks for the stream; this is the rate granted, not the
    // one requested.
    return (double) (state->hasPlayback ? state->playback.rate : state->capture.rate);
}

int AlsaStream::bitDepth() const
{
    return state->hasPlayback ? state->playback.format.bits : state->capture.format.bits;
}

int AlsaStream::inputLatency() const
{
    return state->hasCapture ? state->capture.latency : 0;
}

int AlsaStream::outputLatency() const
{
    return state->hasPlayback ? state->playback.latency : 0;
}

int AlsaStream::xruns() const
{
    // Counts both sides together, along with each suspend the PCM could not simply resume from.
    return state->xruns.load();
}
} // namespace services
