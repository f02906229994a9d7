#include "nam/model.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// Counts process calls and their sizes so the warm-up protocol can be checked from outside.
class CountingModel : public nam::DSP
{
public:
    CountingModel (int prewarmSamples = 0, int inputs = 1, int outputs = 1)
        : DSP (inputs, outputs, 48000.0), prewarmSamples (prewarmSamples)
    {
    }

    int GetPrewarmSamples() override { return prewarmSamples; }
    void process (float** input, float** output, int num_frames) override
    {
        calls.push_back (num_frames);
        DSP::process (input, output, num_frames);
    }

    int prewarmSamples;
    std::vector<int> calls;
};

TEST (ModelInterface, ChannelCountsMustBePositive)
{
    struct Case
    {
        const char* name;
        int inputs, outputs;
    };
    for (const Case c : { Case { "no inputs", 0, 1 }, Case { "negative outputs", 1, -2 } })
    {
        SCOPED_TRACE (c.name);
        try
        {
            nam::DSP model (c.inputs, c.outputs, 48000.0);
            FAIL() << "constructed";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), "Channel counts must be positive");
        }
    }
    nam::DSP model (1, 1, -1.0);
    EXPECT_EQ (model.GetExpectedSampleRate(), -1.0);
}
} // namespace
