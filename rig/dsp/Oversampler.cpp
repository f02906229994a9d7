#include "rig/dsp/Oversampler.h"

#include <cmath>

namespace rig
{
void Oversampler::prepare (int channels, int factorLog2, bool integerLatency, int maxBlockSize)
{
    preparedBlock = std::max (maxBlockSize, 1);
    oversampling = std::make_unique<juce::dsp::Oversampling<float>> (
        (size_t) channels, (size_t) factorLog2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true,
        integerLatency);
    oversampling->initProcessing ((size_t) preparedBlock);
    oversampling->reset();
}

void Oversampler::reset() noexcept
{
    if (oversampling != nullptr)
        oversampling->reset();
}

juce::dsp::AudioBlock<float> Oversampler::upsample (float* const* channels, int numChannels, int numSamples) noexcept
{
    const juce::dsp::AudioBlock<float> block (channels, (size_t) numChannels, (size_t) numSamples);
    return oversampling->processSamplesUp (block);
}

void Oversampler::downsample (float* const* channels, int numChannels, int numSamples) noexcept
{
    juce::dsp::AudioBlock<float> block (channels, (size_t) numChannels, (size_t) numSamples);
    oversampling->processSamplesDown (block);
}

int Oversampler::latencySamples() const noexcept
{
    return oversampling != nullptr ? (int) std::lround (oversampling->getLatencyInSamples()) : 0;
}
} // namespace rig
