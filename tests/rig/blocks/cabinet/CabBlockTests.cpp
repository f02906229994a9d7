#include "rig/blocks/cabinet/engine/CabBlock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::AudioBuffer<float> sine (double frequency, double rate, int length)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int i = 0; i < length; ++i)
    {
        const auto v = (float) std::sin (2.0 * M_PI * frequency * i / rate);
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, -0.5f * v);
    }
    return buffer;
}

juce::AudioBuffer<float> noise (int length)
{
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}
} // namespace

TEST (CabBlockConvertRate, OutputLengthFollowsTheRateRatio)
{
    struct Case
    {
        const char* name;
        int length;
        double sourceRate, hostRate;
        int expectedLength;
    };
    const Case cases[] = {
        { "48 kHz on a 44.1 kHz host", 4801, 48000, 44100, (int) std::ceil (4801 * 0.91875) },
        { "44.1 kHz on a 96 kHz host", 4410, 44100, 96000, (int) std::ceil (4410 * (96000.0 / 44100.0)) },
        { "one sample still gives one", 1, 48000, 8000, 1 },
        { "one sample upsampled", 1, 44100, 96000, 3 },
        { "same rate is not converted", 300, 48000, 48000, 300 },
        { "rates 0.4 Hz apart count as the same", 300, 48000, 48000.4, 300 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (rig::CabBlock::convertRate (noise (c.length), c.sourceRate, c.hostRate).getNumSamples(),
                   c.expectedLength);
    }
}

TEST (CabBlockConvertRate, UnconvertedResponseIsAnExactCopy)
{
    const auto source = noise (257);
    const auto copy = rig::CabBlock::convertRate (source, 48000, 48000);
    ASSERT_EQ (copy.getNumChannels(), 2);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < source.getNumSamples(); ++i)
            ASSERT_EQ (copy.getSample (ch, i), source.getSample (ch, i));
}

TEST (CabBlockConvertRate, KeepsThePassbandAndRemovesWhatCannotExistAtTheNewRate)
{
    struct Case
    {
        const char* name;
        double frequency, sourceRate, hostRate;
        double expectedAmplitude, tolerance;
    };
    const Case cases[] = {
        { "1 kHz down to 44.1 kHz", 1000, 48000, 44100, 1.0, 1e-4 },
        { "15 kHz down to 44.1 kHz", 15000, 48000, 44100, 1.0, 1e-4 },
        { "1 kHz up to 96 kHz", 1000, 44100, 96000, 1.0, 1e-4 },
        { "19 kHz up to 96 kHz", 19000, 44100, 96000, 1.0, 1e-4 },
        { "above the new Nyquist frequency is gone", 23500, 48000, 44100, 0.0, 1e-4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int length = (int) c.sourceRate / 10;
        const auto converted = rig::CabBlock::convertRate (sine (c.frequency, c.sourceRate, length), c.sourceRate,
                                                           c.hostRate);
        // Away from the ends, where the filter sees the whole sine: compare with the ideal sine at the new rate.
        const int margin = converted.getNumSamples() / 4;
        double worstError = 0.0;
        for (int j = margin; j < converted.getNumSamples() - margin; ++j)
        {
            const double ideal = c.expectedAmplitude * std::sin (2.0 * M_PI * c.frequency * j / c.hostRate);
            worstError = std::max (worstError, std::abs (converted.getSample (0, j) - ideal));
            worstError = std::max (worstError, std::abs (converted.getSample (1, j) + 0.5 * ideal));
        }
        EXPECT_LT (worstError, c.tolerance);
    }
}

TEST (CabBlockInstall, ConvertsOnlyWhenTheHostRateChangesOrANewResponseArrives)
{
    rig::CabBlock cab;
    EXPECT_FALSE (cab.installForRate (48000)) << "nothing loaded";

    cab.prepare (48000, 256);
    cab.replaceSource (noise (64), 48000);
    EXPECT_FALSE (cab.installForRate (48000)) << "the load installed it for this rate";
    EXPECT_FALSE (cab.installForRate (48000.3));
    EXPECT_TRUE (cab.installForRate (44100));
    EXPECT_FALSE (cab.installForRate (44100));

    cab.prepare (44100, 256);
    EXPECT_FALSE (cab.installForRate (44100)) << "a second prepare at the same rate hands nothing over";
    cab.prepare (48000, 256);
    EXPECT_FALSE (cab.installForRate (48000));

    cab.replaceSource (noise (32), 48000);
    EXPECT_FALSE (cab.installForRate (48000));
    EXPECT_TRUE (cab.installForRate (96000));
}
