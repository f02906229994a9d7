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
        std::vector<float> input, output;
        for (int b = 0; b < blocks; ++b)
        {
            for (auto& channel : data)
                for (int i = 0; i < block; ++i)
                    channel[(size_t) i] = 0.5f * (float) std::sin (2.0 * M_PI * hz * (b * block + i) / rate);
            input.insert (input.end(), data[0].begin(), data[0].end());
            const auto up = oversampler.upsample (pointers.data(), c.channels, block);
            EXPECT_EQ ((int) up.getNumSamples(), block * c.factor);
            oversampler.downsample (pointers.data(), c.channels, block);
            output.insert (output.end(), data[0].begin(), data[0].end());
        }
        double worst = 0.0;
        for (size_t i = (size_t) (blocks / 2 * block); i < output.size(); ++i)
            worst = std::max (worst, (double) std::abs (output[i] - input[i - (size_t) latency]));
        EXPECT_LT (worst, c.integerLatency ? 0.01 : 0.05);
    }
}
