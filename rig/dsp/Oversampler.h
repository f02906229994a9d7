#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace rig
{
/**
    JUCE's polyphase half-band IIR oversampler at maximum quality, built in `prepare` and run in place on
    the audio thread without allocating. Amplifiers take one channel at 4x with integer latency, drives two
    channels at 8x.
*/
class Oversampler
{
public:
    /** Rebuilds for `channels` channels, 2^`factorLog2` times the rate, blocks of up to `maxBlockSize`. Never while processing. */
    void prepare (int channels, int factorLog2, bool integerLatency, int maxBlockSize);
    /** Clears the filters' states. */
    void reset() noexcept;

    /** Upsamples the first `numSamples` of `channels` pointers; the result lives until `downsample`. */
    juce::dsp::AudioBlock<float> upsample (float* const* channels, int numChannels, int numSamples) noexcept;
    /** Downsamples the oversampled block back into the channels given to `upsample`. */
    void downsample (float* const* channels, int numChannels, int numSamples) noexcept;

    /** The rate multiple, 1 before `prepare`. */
    int factor() const noexcept { return oversampling != nullptr ? (int) oversampling->getOversamplingFactor() : 1; }
    /** The latency at the base rate, rounded to whole samples; 0 before `prepare`. */
    int latencySamples() const noexcept;
    /** The largest base-rate block `prepare` sized for. */
    int maxBlock() const noexcept { return preparedBlock; }

private:
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampling;
    int preparedBlock = 0;
};
} // namespace rig
