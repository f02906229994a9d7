#include "nam/model.h"

#include "nam/stop_question.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace nam
{
namespace
{
thread_local bool gPrewarmOnResetDefault = true;

// A model file decides how much silence its own warm-up asks for; a hostile or broken one could ask for
// hours of it. Four seconds at 48 kHz is far beyond the receptive field of any real capture.
constexpr long long kMaxPrewarmSamples = 4LL * 48000;
} // namespace

ScopedPrewarmOnResetDefault::ScopedPrewarmOnResetDefault (bool value) : saved (gPrewarmOnResetDefault)
{
    gPrewarmOnResetDefault = value;
}

ScopedPrewarmOnResetDefault::~ScopedPrewarmOnResetDefault() { gPrewarmOnResetDefault = saved; }

bool get_prewarm_on_reset_default() { return gPrewarmOnResetDefault; }

DSP::DSP (int numInputs, int numOutputs, double expectedSampleRate)
    : expected_sample_rate (expectedSampleRate),
      prewarm_on_reset (gPrewarmOnResetDefault),
      num_input_channels (numInputs),
      num_output_channels (numOutputs)
{
    if (numInputs <= 0 || numOutputs <= 0)
        throw std::runtime_error ("Channel counts must be positive");
}

void DSP::prewarm()
{
    if (max_buffer_size == 0)
        SetMaxBufferSize (4096);

    const long long wanted = GetPrewarmSamples();
    if (wanted == 0)
        return;

    const int blockSize = std::max (1, max_buffer_size);
    std::vector<std::vector<float>> inputs (static_cast<size_t> (num_input_channels),
                                            std::vector<float> (static_cast<size_t> (blockSize), 0.0f));
    std::vector<std::vector<float>> outputs (static_cast<size_t> (num_output_channels),
                                             std::vector<float> (static_cast<size_t> (blockSize), 0.0f));
    std::vector<float*> inputPointers, outputPointers;
    for (auto& channel : inputs)
        inputPointers.push_back (channel.data());
    for (auto& channel : outputs)
        outputPointers.push_back (channel.data());

    // A load that is no longer wanted stops between blocks, and the models ask inside their long blocks too.
    const long long total = std::min (wanted, kMaxPrewarmSamples);
    for (long long processed = 0; processed < total; processed += blockSize)
    {
        StopQuestion::inForce().throwIfStopRequested();
        process (inputPointers.data(), outputPointers.data(), blockSize);
    }
}

void DSP::process (float** input, float** output, int num_frames)
{
    if (num_frames <= 0)
        return;
    const int copied = std::min (num_input_channels, num_output_channels);
    for (int c = 0; c < copied; ++c)
        std::copy (input[c], input[c] + num_frames, output[c]);
    for (int c = copied; c < num_output_channels; ++c)
        std::fill (output[c], output[c] + num_frames, 0.0f);
}

void DSP::Reset (double sample_rate, int maxBufferSize)
{
    external_sample_rate = sample_rate;
    has_external_sample_rate = true;
    try
    {
        SetMaxBufferSize (maxBufferSize);
        if (prewarm_on_reset)
            prewarm();
    }
    catch (const std::bad_alloc&)
    {
        // The owner shows this text; "std::bad_alloc" would tell a player nothing.
        throw std::runtime_error ("Not enough memory to prepare the model for blocks of "
                                  + std::to_string (maxBufferSize) + " frames");
    }
}

void DSP::SetMaxBufferSize (int maxBufferSize) { max_buffer_size = maxBufferSize; }

void DSP::SetLoudness (double value)
{
    loudness = value;
    has_loudness = true;
}

double DSP::GetLoudness() const
{
    if (! has_loudness)
        throw std::runtime_error ("Asked for loudness of a model that doesn't know how loud it is!");
    return loudness;
}

void DSP::SetInputLevel (double value)
{
    input_level = static_cast<float> (value);
    has_input_level = true;
}

void DSP::SetOutputLevel (double value)
{
    output_level = static_cast<float> (value);
    has_output_level = true;
}
} // namespace nam
