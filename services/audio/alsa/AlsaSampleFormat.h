#pragma once

#include <alsa/asoundlib.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace services
{
/** A PCM sample format the ALSA stream opens: ALSA's name for it, its bytes and bits a sample. */
struct AlsaSampleFormat
{
    snd_pcm_format_t alsa;
    int bytes, bits;

    /** The formats the stream takes, best first, as a plug-in or card offers them: float, 32-bit, 24-bit packed in
        three bytes, 24-bit in four, 16-bit, all little-endian. */
    static const std::vector<AlsaSampleFormat>& offered();
};

/**
    One cycle of a PCM's frames, interleaved in its sample format, and their conversion to and from the callback's
    float channels through JUCE's AudioData converters. Made on the message thread (it allocates); converted on the
    stream's thread, allocating nothing.
*/
class InterleavedFrames
{
public:
    /** Room for `frames` frames of `channels` samples in `format`, silent. */
    InterleavedFrames (const AlsaSampleFormat& format, int channels, int frames);
    ~InterleavedFrames();

    unsigned char* data() noexcept { return bytes.data(); }
    int frameBytes() const noexcept { return channelCount * format.bytes; }

    /** The first `frames` frames into `channels` (one float channel each of this side's). */
    void toChannels (juce::AudioBuffer<float>& channels, int frames) const noexcept;
    /** The first `frames` frames of `channels`, each sample held to [-1, 1] (in `channels` too), into the frames. */
    void fromChannels (juce::AudioBuffer<float>& channels, int frames) noexcept;

private:
    const AlsaSampleFormat format;
    const int channelCount;
    std::vector<unsigned char> bytes;
    std::unique_ptr<juce::AudioData::Converter> reader, writer;

    JUCE_DECLARE_NON_COPYABLE (InterleavedFrames)
};
} // namespace services
