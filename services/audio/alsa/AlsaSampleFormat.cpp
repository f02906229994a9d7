#include "services/audio/alsa/AlsaSampleFormat.h"

#include <algorithm>

namespace services
{
namespace
{
using juce::AudioData;

/** S24_LE: 24 bits in the low three bytes of four. ALSA leaves the high byte undefined (drivers fill it with the sign
    or with zeros), so a read takes the sign from bit 23; JUCE's own reads the four bytes as they are, and its write
    converts a negative double straight to an unsigned integer. */
struct Int24in32SignedLow : AudioData::Int24in32
{
    using AudioData::Int24in32::Int24in32;

    float getAsFloatLE() const noexcept
    {
        const auto low = (std::int32_t) (juce::ByteOrder::swapIfBigEndian (*data) << 8) >> 8;
        return (float) low * (1.0f / (1.0f + (float) maxValue));
    }
    void setAsFloatLE (float newValue) noexcept
    {
        const auto value = (std::int32_t) ((double) maxValue * juce::jlimit (-1.0, 1.0, (double) newValue));
        *data = juce::ByteOrder::swapIfBigEndian ((juce::uint32) value);
    }
    template <class SourceType>
    void copyFromLE (SourceType& source) noexcept
    {
        setAsFloatLE (source.getAsFloat());
    }
};

using Float = AudioData::Pointer<AudioData::Float32, AudioData::NativeEndian, AudioData::NonInterleaved, AudioData::NonConst>;
using ConstFloat = AudioData::Pointer<AudioData::Float32, AudioData::NativeEndian, AudioData::NonInterleaved, AudioData::Const>;

template <typename Sample>
using Frames = AudioData::Pointer<Sample, AudioData::LittleEndian, AudioData::Interleaved, AudioData::NonConst>;
template <typename Sample>
using ConstFrames = AudioData::Pointer<Sample, AudioData::LittleEndian, AudioData::Interleaved, AudioData::Const>;

struct Converters
{
    std::unique_ptr<AudioData::Converter> reader, writer;
};

template <typename Sample>
Converters convertersFor (int channels)
{
    return { std::make_unique<AudioData::ConverterInstance<ConstFrames<Sample>, Float>> (channels, 1),
             std::make_unique<AudioData::ConverterInstance<ConstFloat, Frames<Sample>>> (1, channels) };
}

Converters convertersFor (snd_pcm_format_t format, int channels)
{
    switch (format)
    {
        case SND_PCM_FORMAT_FLOAT_LE: return convertersFor<AudioData::Float32> (channels);
        case SND_PCM_FORMAT_S32_LE: return convertersFor<AudioData::Int32> (channels);
        case SND_PCM_FORMAT_S24_3LE: return convertersFor<AudioData::Int24> (channels);
        case SND_PCM_FORMAT_S24_LE: return convertersFor<Int24in32SignedLow> (channels);
        case SND_PCM_FORMAT_S16_LE: return convertersFor<AudioData::Int16> (channels);
        default: break;
    }
    jassertfalse;
    return {};
}
} // namespace

const std::vector<AlsaSampleFormat>& AlsaSampleFormat::offered()
{
    static const std::vector<AlsaSampleFormat> formats {
        { SND_PCM_FORMAT_FLOAT_LE, 4, 32 }, { SND_PCM_FORMAT_S32_LE, 4, 32 }, { SND_PCM_FORMAT_S24_3LE, 3, 24 },
        { SND_PCM_FORMAT_S24_LE, 4, 24 },   { SND_PCM_FORMAT_S16_LE, 2, 16 },
    };
    return formats;
}

InterleavedFrames::InterleavedFrames (const AlsaSampleFormat& sampleFormat, int channels, int frames)
    : format (sampleFormat), channelCount (channels), bytes ((size_t) (frames * channels * sampleFormat.bytes), 0)
{
    auto converters = convertersFor (format.alsa, channels);
    reader = std::move (converters.reader);
    writer = std::move (converters.writer);
}

InterleavedFrames::~InterleavedFrames() = default;

void InterleavedFrames::toChannels (juce::AudioBuffer<float>& channels, int frames) const noexcept
{
    for (int c = 0; c < std::min (channelCount, channels.getNumChannels()); ++c)
        reader->convertSamples (channels.getWritePointer (c), 0, bytes.data(), c, frames);
}

void InterleavedFrames::fromChannels (juce::AudioBuffer<float>& channels, int frames) noexcept
{
    for (int c = 0; c < std::min (channelCount, channels.getNumChannels()); ++c)
    {
        // A float PCM takes what it is given, and a server's route plays it past full scale: held here as an
        // integer format holds it.
        auto* samples = channels.getWritePointer (c);
        juce::FloatVectorOperations::clip (samples, samples, -1.0f, 1.0f, frames);
        writer->convertSamples (bytes.data(), c, samples, 0, frames);
    }
}
} // namespace services
