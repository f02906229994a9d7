#include "services/audio/alsa/AlsaPcm.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>

namespace services
{
namespace
{
// A sound server's route holds enough for a graph's largest cycle on top of the program's own and its margin.
constexpr snd_pcm_uframes_t leastServerBuffer = 4096;
// The least a server's route keeps queued ahead of the graph, in whole cycles: two of 64 frames at 48 kHz, one from
// 128 on. A thread woken late by a cycle or two on a busy desktop rides it without a hole (at 64 one cycle was ridden
// too seldom: holes five to thirteen times aplay's, against about twice with two); the player hears the margin on
// every note, so it stays a small part of the ~10 ms a rig's whole round trip may take (at 64 the route takes ~5 ms).
constexpr double leastMarginSeconds = 0.0025;
} // namespace

AlsaPcm::~AlsaPcm()
{
    if (pcm != nullptr)
        snd_pcm_close (pcm);
}

juce::String AlsaPcm::open (const juce::String& id, bool forCapture, int wanted, double sampleRate, int frames)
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
    const auto& formats = AlsaSampleFormat::offered();
    const auto chosen = std::find_if (formats.begin(), formats.end(), [&] (const AlsaSampleFormat& f) {
        return snd_pcm_hw_params_test_format (pcm, hw, f.alsa) == 0;
    });
    if (chosen == formats.end())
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

    interleaved = std::make_unique<InterleavedFrames> (format, channels, frames);
    samples.setSize (channels, frames);
    samples.clear();
    return {};
}

int AlsaPcm::prefill (int count) noexcept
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

int AlsaPcm::delayNow() noexcept
{
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay (pcm, &delay) < 0)
        return -1;
    return (int) std::max<snd_pcm_sframes_t> (delay, 0);
}
} // namespace services
