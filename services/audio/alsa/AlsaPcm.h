#pragma once

#include "services/audio/alsa/AlsaSampleFormat.h"

#include <alsa/asoundlib.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>

namespace services
{
/**
    One side of the ALSA stream, a capture or a playback: its non-blocking PCM, set up for the stream's cycle, and one
    cycle of its frames. Set up on the message thread, then used by the stream's thread alone; closes the PCM as it
    goes.
*/
struct AlsaPcm
{
    snd_pcm_t* pcm = nullptr;
    bool capture = false;
    AlsaSampleFormat format {};
    int channels = 0;
    int latency = 0;
    bool serverRoute = false;                // a sound server's ALSA layer (PipeWire's, PulseAudio's): a plug-in's PCM
    int margin = 0;                          // playback on a server's route: frames of silence kept ahead, a late cycle's ride
    snd_pcm_uframes_t bufferFrames = 0;
    unsigned int rate = 0;
    std::unique_ptr<InterleavedFrames> interleaved; // one cycle
    juce::AudioBuffer<float> samples;       // one cycle, a channel each
    int recoveries = 0;                      // in a row, without a frame moved
    std::uint64_t moved = 0;                 // frames read or written since the last prepare

    AlsaPcm() = default;
    ~AlsaPcm();

    /** Opens and sets the PCM up for `wanted` channels (within what it takes) of `frames` a cycle; an error text
        or empty. */
    juce::String open (const juce::String& id, bool forCapture, int wanted, double sampleRate, int frames);

    /** Queues `count` frames of silence ahead of the first cycle, after a prepare; 0 or ALSA's error. */
    int prefill (int count) noexcept;

    /** Frames between a sample at the stream's end and the interface, now: for a capture, how long ago the last
        sample read was taken; for a playback, how long until the last one written plays. -1 when the PCM cannot
        tell. The stream's thread. */
    int delayNow() noexcept;

    /** The cycle's frames into `samples`, and back. The stream's thread. */
    void toSamples (int frames) noexcept { interleaved->toChannels (samples, frames); }
    void fromSamples (int frames) noexcept { interleaved->fromChannels (samples, frames); }

    /** The most descriptors a PCM may wait on, the stream's own wake-up among them. */
    static constexpr int mostDescriptors = 16;

    JUCE_DECLARE_NON_COPYABLE (AlsaPcm)
};
} // namespace services
