/*
 * Tests the oversampler as its users drive it: prepare once, then for each buffer upsample, work
 * on the returned block and downsample into the same channel pointers. One test sends a sine
 * through untouched and looks for it again at the reported latency. The other runs JUCE's own
 * oversampler alongside on the same input and asks for equal samples at both rates.
 */
#include "rig/dsp/Oversampler.h"
#include "tests/support/TonePhasor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// A sine well below the base rate's Nyquist comes back through up- and downsampling unchanged but for the
// reported delay, at both the amplifiers' and the drives' settings.
TEST (Oversampler, RoundTripDelaysASineByItsReportedLatency)
{
    struct Case
    {
        const char* name;
        int channels, factorLog2;
        bool integerLatency;
        int factor;
    };
    const Case cases[] = { { "amp 4x mono", 1, 2, true, 4 }, { "drive 8x stereo", 2, 3, false, 8 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        constexpr int block = 128, blocks = 40;
        constexpr double rate = 48000.0, hz = 997.0;
        rig::Oversampler oversampler;
        oversampler.prepare (c.channels, c.factorLog2, c.integerLatency, block);
        EXPECT_EQ (oversampler.factor(), c.factor);
        const int latency = oversampler.latencySamples();
        EXPECT_GT (latency, 0);

        std::vector<std::vector<float>> data ((size_t) c.channels, std::vector<float> (block));
        std::vector<float*> pointers;
        for (auto& channel : data)
            pointers.push_back (channel.data());
        // Both collect the first channel only; the other channels carry the same sine.
        std::vector<float> input, output;
        for (int b = 0; b < blocks; ++b)
        {
            // The phase counts on from block to block, so the filters see one unbroken sine.
            for (auto& channel : data)
                for (int i = 0; i < block; ++i)
                    channel[(size_t) i] = 0.5f * (float) std::sin (2.0 * M_PI * hz * (b * block + i) / rate);
            // The input must be kept now, because downsampling overwrites these buffers.
            input.insert (input.end(), data[0].begin(), data[0].end());
            const auto up = oversampler.upsample (pointers.data(), c.channels, block);
            EXPECT_EQ ((int) up.getNumSamples(), block * c.factor);
            oversampler.downsample (pointers.data(), c.channels, block);
            output.insert (output.end(), data[0].begin(), data[0].end());
        }
        // The first 20 blocks, 2560 samples, are skipped to let the filters settle. This also
        // keeps the index below from going under 0 as long as the latency is no longer than that.
        double worst = 0.0;
        for (size_t i = (size_t) (blocks / 2 * block); i < output.size(); ++i)
            worst = std::max (worst, (double) std::abs (output[i] - input[i - (size_t) latency]));
        // Without integer latency the true delay can lie up to half a sample from the reported
        // whole number. The sine moves at most 0.5 * 2 pi * 997 / 48000, about 0.065, per sample,
        // so that alone can cost 0.033.
        EXPECT_LT (worst, c.integerLatency ? 0.01 : 0.05);
    }
}

// JUCE's oversampler with the same settings is the reference: every sample going up, and coming back down
// after a nonlinearity, matches it bit for bit, in buffers of changing length and at both users' settings.
TEST (Oversampler, MatchesJucesOversamplerSampleForSample)
{
    struct Case
    {
        const char* name;
        int channels, factorLog2;
        bool integerLatency;
    };
    const Case cases[] = { { "amp 4x mono", 1, 2, true },      { "drive 8x stereo", 2, 3, false },
                           { "drive 8x mono", 1, 3, false },   { "2x stereo, integer latency", 2, 1, true } };
    constexpr int maxBlock = 96;
    // None may exceed maxBlock, the size both oversamplers are prepared for. The single sample and
    // the odd lengths check that the filter states carry over between buffers.
    const int lengths[] = { 96, 1, 37, 64, 5 };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::Oversampler oversampler;
        oversampler.prepare (c.channels, c.factorLog2, c.integerLatency, maxBlock);
        juce::dsp::Oversampling<float> reference ((size_t) c.channels, (size_t) c.factorLog2,
                                                  juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true,
                                                  c.integerLatency);
        reference.initProcessing (maxBlock);
        EXPECT_EQ (oversampler.latencySamples(), (int) std::lround (reference.getLatencyInSamples()));

        juce::AudioBuffer<float> ours (c.channels, maxBlock), theirs (c.channels, maxBlock);
        // A fixed seed, so each run and each failure can be repeated.
        juce::Random random (11);
        int mismatches = 0, position = 0;
        // The five lengths add up to 203 samples: 40 turns give 1624 samples of signal, the last
        // 20 give 812 of silence.
        for (int turn = 0; turn < 60; ++turn)
        {
            const int n = lengths[turn % (int) std::size (lengths)];
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    // A decaying tone with noise, then silence long enough for the states to reach the snap level.
                    const float level = turn < 40 ? 0.8f * std::exp (-0.0005f * (float) position) : 0.0f;
                    // One value goes to both buffers; drawing the noise separately for each would
                    // make them differ.
                    const float x = level * ((float) std::sin (0.03 * (position + i) * (ch + 1)) + 0.3f * (random.nextFloat() - 0.5f));
                    ours.setSample (ch, i, x);
                    theirs.setSample (ch, i, x);
                }
            position += n;

            const auto up = oversampler.upsample (ours.getArrayOfWritePointers(), c.channels, n);
            juce::dsp::AudioBlock<float> theirBlock (theirs.getArrayOfWritePointers(), (size_t) c.channels, (size_t) n);
            auto theirUp = reference.processSamplesUp (theirBlock);
            // An assertion that stops the test, since the loop below indexes both blocks by the
            // length of ours.
            ASSERT_EQ (up.getNumSamples(), theirUp.getNumSamples());
            for (int ch = 0; ch < c.channels; ++ch)
                for (size_t i = 0; i < up.getNumSamples(); ++i)
                {
                    // Compare before shaping, as the tanh overwrites the samples. It is written
                    // through the returned blocks, and the downsampling calls are not handed these
                    // blocks, so they must find the shaped samples in the oversamplers' own
                    // storage.
                    mismatches += up.getSample (ch, (int) i) != theirUp.getSample (ch, (int) i);
                    up.setSample (ch, (int) i, std::tanh (3.0f * up.getSample (ch, (int) i)));
                    theirUp.setSample (ch, (int) i, std::tanh (3.0f * theirUp.getSample (ch, (int) i)));
                }
            oversampler.downsample (ours.getArrayOfWritePointers(), c.channels, n);
            // theirBlock is a view of `theirs`, so the result lands where the comparison below
            // reads it.
            reference.processSamplesDown (theirBlock);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    mismatches += ours.getSample (ch, i) != theirs.getSample (ch, i);
        }
        // Checked once per case, so that one early difference does not flood the log with
        // thousands of failures.
        EXPECT_EQ (mismatches, 0);
    }
}
