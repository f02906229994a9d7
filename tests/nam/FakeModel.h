#pragma once

#include "nam/model.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace nam_test
{
/**
    A stand-in model for the composite models' tests: a gain from input channel 0 to every output, a chosen
    warm-up length, and records of what its owner did to it. `hold`, when set, keeps `process` waiting until it
    is cleared, so a test can act while the audio thread is inside the model.
*/
class FakeModel : public nam::DSP
{
public:
    FakeModel (int inputs, int outputs, double rate, int prewarmSamples = 0, float gainToApply = 1.0f)
        : DSP (inputs, outputs, rate), prewarm_length (prewarmSamples), gain (gainToApply)
    {
    }

    void process (float** input, float** output, int num_frames) override
    {
        inside.store (true);
        while (hold.load())
            std::this_thread::yield();
        frames_processed += num_frames;
        ++process_calls;
        for (int c = 0; c < num_output_channels; ++c)
            for (int t = 0; t < num_frames; ++t)
                output[c][t] = gain * input[0][t];
        inside.store (false);
    }

    int GetPrewarmSamples() override { return prewarm_length; }

    void prewarm() override
    {
        ++prewarms;
        DSP::prewarm();
    }

    void Reset (double sample_rate, int maxBufferSize) override
    {
        if (inside.load())
            reset_while_processing.store (true);
        ++resets;
        frames_processed = 0;
        DSP::Reset (sample_rate, maxBufferSize);
    }

    int prewarm_length;
    float gain;
    long frames_processed = 0;
    int process_calls = 0;
    int prewarms = 0;
    int resets = 0;
    std::atomic<bool> hold { false };
    std::atomic<bool> inside { false };
    std::atomic<bool> reset_while_processing { false };
};
} // namespace nam_test
