// The ALSA stream's frames in each sample format it opens, against the callback's float channels: a sample's bytes
// as the PCM gives them read as the value they stand for (sign, scale, byte order), values written and read back
// within the format's step and held to full scale, and each channel in its own place in the frame.
#include "services/audio/alsa/AlsaSampleFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using services::AlsaSampleFormat;
using services::InterleavedFrames;

const AlsaSampleFormat& formatOf (snd_pcm_format_t alsa)
{
    const auto& offered = AlsaSampleFormat::offered();
    return *std::find_if (offered.begin(), offered.end(), [alsa] (const AlsaSampleFormat& f) { return f.alsa == alsa; });
}

TEST (AlsaSampleFormat, OffersFloatThenTheIntegersWidestFirstAllLittleEndian)
{
    std::vector<snd_pcm_format_t> order;
    for (const auto& format : AlsaSampleFormat::offered())
    {
        order.push_back (format.alsa);
        EXPECT_EQ (format.bytes * 8, snd_pcm_format_physical_width (format.alsa)) << snd_pcm_format_name (format.alsa);
        EXPECT_EQ (format.bits, snd_pcm_format_width (format.alsa)) << snd_pcm_format_name (format.alsa);
    }
    EXPECT_EQ (order, (std::vector<snd_pcm_format_t> { SND_PCM_FORMAT_FLOAT_LE, SND_PCM_FORMAT_S32_LE, SND_PCM_FORMAT_S24_3LE,
                                                       SND_PCM_FORMAT_S24_LE, SND_PCM_FORMAT_S16_LE }));
}

// One mono sample as a PCM delivers it, byte for byte, and what it stands for.
TEST (InterleavedFrames, ReadsEachFormatsBytesAsTheValueTheyStandFor)
{
    struct Case
    {
        const char* name;
        snd_pcm_format_t format;
        std::vector<unsigned char> bytes;
        float expected;
    };
    const Case cases[] = {
        { "float -0.5", SND_PCM_FORMAT_FLOAT_LE, { 0x00, 0x00, 0x00, 0xbf }, -0.5f },
        { "S32 half scale", SND_PCM_FORMAT_S32_LE, { 0x00, 0x00, 0x00, 0x40 }, 0.5f },
        { "S32 least", SND_PCM_FORMAT_S32_LE, { 0x00, 0x00, 0x00, 0x80 }, -1.0f },
        { "S24_3 -0.5", SND_PCM_FORMAT_S24_3LE, { 0x00, 0x00, 0xc0 }, -0.5f },
        { "S24_3 +0.25", SND_PCM_FORMAT_S24_3LE, { 0x00, 0x00, 0x20 }, 0.25f },
        { "S24 -0.5, high byte the sign", SND_PCM_FORMAT_S24_LE, { 0x00, 0x00, 0xc0, 0xff }, -0.5f },
        { "S24 -0.5, high byte zero", SND_PCM_FORMAT_S24_LE, { 0x00, 0x00, 0xc0, 0x00 }, -0.5f },
        { "S24 +0.5, high byte stray", SND_PCM_FORMAT_S24_LE, { 0x00, 0x00, 0x40, 0x7f }, 0.5f },
        { "S16 -0.25", SND_PCM_FORMAT_S16_LE, { 0x00, 0xe0 }, -0.25f },
        { "S16 least", SND_PCM_FORMAT_S16_LE, { 0x00, 0x80 }, -1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InterleavedFrames frames (formatOf (c.format), 1, 1);
        ASSERT_EQ ((size_t) frames.frameBytes(), c.bytes.size());
        std::memcpy (frames.data(), c.bytes.data(), c.bytes.size());
        juce::AudioBuffer<float> channels (1, 1);
        frames.toChannels (channels, 1);
        EXPECT_FLOAT_EQ (channels.getSample (0, 0), c.expected);
    }
}

// Two channels of distinct values written and read back: each within the format's step of what was written, held to
// full scale where it went past, and in its own channel.
TEST (InterleavedFrames, WritesEachFormatAndReadsItBackHeldToFullScaleChannelByChannel)
{
    const std::vector<float> left { 0.0f, 0.5f, -0.5f, -1.0f, 0.999f, 1.5f, -3.0f, 0.123456f };
    for (const auto& format : AlsaSampleFormat::offered())
    {
        SCOPED_TRACE (snd_pcm_format_name (format.alsa));
        const int count = (int) left.size();
        juce::AudioBuffer<float> written (2, count), read (2, count);
        for (int i = 0; i < count; ++i)
        {
            written.setSample (0, i, left[(size_t) i]);
            written.setSample (1, i, -0.25f * left[(size_t) i] + 0.1f);
        }
        InterleavedFrames frames (format, 2, count);
        auto expected = written;
        frames.fromChannels (written, count);
        frames.toChannels (read, count);
        // A float sample holds a 32-bit integer's value to its own 24 bits.
        const float step = std::max (2.0f / (float) (1ll << (format.bits - 1)), 1.0e-6f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < count; ++i)
            {
                const float held = juce::jlimit (-1.0f, 1.0f, expected.getSample (c, i));
                EXPECT_NEAR (read.getSample (c, i), held, step) << "channel " << c << ", sample " << i;
            }
    }
}
} // namespace
