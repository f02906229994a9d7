/*
 * Checks how a cabinet response is made ready to play: converted to the host's sample rate,
 * trimmed of silence, scaled, and installed only when needed. Conversion and trimming are called
 * directly on small buffers and compared with ideal sines, exact copies or hand-written samples.
 * Installation is followed through one object whose state carries from call to call, so the order
 * of those calls matters.
 */
#include "rig/blocks/cabinet/engine/CabBlock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The right side is the left inverted and halved, so swapped or duplicated channels show up as
// errors.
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

// Both channels come from one seeded generator, one after the other, so they differ from each
// other but repeat from run to run.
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
    // The length is the source length times host rate over source rate, rounded up: 4801 x 0.91875
    // = 4410.9 gives 4411, and one sample at 44.1 kHz becomes 2.18, so 3. The last row tells a
    // copy from a conversion: 300 samples at 48000.4 Hz would be 300.0025 and round up to 301.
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
    // 23.5 kHz fits in a 48 kHz file but lies above 22.05 kHz. Without filtering it would fold to
    // 44.1 - 23.5 = 20.6 kHz, so the last row expects silence.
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
            // The ideal sine starts at sample 0 with no offset, so a delay or a change of gain in
            // the conversion counts as error just as ripple does.
            const double ideal = c.expectedAmplitude * std::sin (2.0 * M_PI * c.frequency * j / c.hostRate);
            worstError = std::max (worstError, std::abs (converted.getSample (0, j) - ideal));
            worstError = std::max (worstError, std::abs (converted.getSample (1, j) + 0.5 * ideal));
        }
        EXPECT_LT (worstError, c.tolerance);
    }
}

// installForRate returns true only when it had to convert, so each expectation tells what the
// calls before it have already done. Rates 0.3 Hz apart count as equal.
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
    // Back to a rate other than the last one installed: the false that follows means prepare
    // itself already did the work.
    cab.prepare (48000, 256);
    EXPECT_FALSE (cab.installForRate (48000));

    cab.replaceSource (noise (32), 48000);
    EXPECT_FALSE (cab.installForRate (48000));
    EXPECT_TRUE (cab.installForRate (96000));
}

TEST (CabBlockTrimAndNormalise, DropsSilentEndsAndScalesTheLouderChannel)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<float>> channels;
        std::vector<std::vector<float>> expected; // before the scale
    };
    const Case cases[] = {
        { "silence common to both sides goes", { { 0, 0, 0.5f, 0 }, { 0, 0, 0, 0.25f } }, { { 0.5f, 0 }, { 0, 0.25f } } },
        { "a side's own delay stays", { { 0.5f, 0, 0 }, { 0, 0, 0.5f } }, { { 0.5f, 0, 0 }, { 0, 0, 0.5f } } },
        { "below -80 dB counts as silence", { { 5e-5f, 0.5f, 0.25f, 5e-5f } }, { { 0.5f, 0.25f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> response ((int) c.channels.size(), (int) c.channels[0].size());
        for (size_t ch = 0; ch < c.channels.size(); ++ch)
            for (size_t i = 0; i < c.channels[ch].size(); ++i)
                response.setSample ((int) ch, (int) i, c.channels[ch][i]);
        // The louder channel's energy sets one scale for both, which keeps their balance. In the
        // first row the energies are 0.25 and 0.0625, so the scale is 0.125 / 0.5 = 0.25 and the
        // samples become 0.125 and 0.0625. The trimmed 5e-5 samples are counted here too, but
        // their energy is far below the tolerance.
        double loudest = 0.0;
        for (const auto& channel : c.channels)
        {
            double energy = 0.0;
            for (float v : channel)
                energy += (double) v * v;
            loudest = std::max (loudest, energy);
        }
        const auto played = rig::CabBlock::trimAndNormalise (response);
        ASSERT_EQ (played.getNumSamples(), (int) c.expected[0].size());
        for (size_t ch = 0; ch < c.expected.size(); ++ch)
            for (size_t i = 0; i < c.expected[ch].size(); ++i)
                EXPECT_NEAR (played.getSample ((int) ch, (int) i), c.expected[ch][i] * 0.125 / std::sqrt (loudest), 1e-6);
    }

    // Silence has no energy to divide by and no loud sample to trim to, so it is a case of its
    // own: one zero sample remains, not an empty buffer.
    juce::AudioBuffer<float> silent (2, 100);
    silent.clear();
    const auto played = rig::CabBlock::trimAndNormalise (silent);
    EXPECT_EQ (played.getNumSamples(), 1);
    EXPECT_EQ (played.getMagnitude (0, 1), 0.0f) << "a silent response plays silence";
}
