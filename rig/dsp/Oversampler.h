#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace rig
{
/**
    Up- and downsampling by powers of two through cascaded 2x polyphase half-band IIR stages, with the
    allpass designs, latency and integer-latency compensation of JUCE's oversampler at maximum quality:
    the samples come out as JUCE's do. Unlike JUCE's, it runs both channels and both polyphase branches of
    a stage side by side in the lanes of one vector, which makes it cheaper, most of all in stereo.
    Amplifiers take one channel at 4x with integer latency, drives two channels at 8x.
*/
class Oversampler
{
public:
    static constexpr int maxChannels = 2;

    /** Rebuilds for `channels` (1 or 2), 2^`factorLog2` times the rate, blocks of up to `maxBlockSize`. Never while processing. */
    void prepare (int channels, int factorLog2, bool integerLatency, int maxBlockSize);
    /** Clears the filters' states. */
    void reset() noexcept;

    /**
        Upsamples the first `numSamples` of `channels` pointers without allocating; the result, one
        contiguous run per channel, lives until `downsample`.
    */
    juce::dsp::AudioBlock<float> upsample (float* const* channels, int numChannels, int numSamples) noexcept;
    /** Downsamples the oversampled block back into the channels given to `upsample`. */
    void downsample (float* const* channels, int numChannels, int numSamples) noexcept;

    /** The rate multiple, 1 before `prepare`. */
    int factor() const noexcept { return 1 << (int) stages.size(); }
    /** The latency at the base rate, rounded to whole samples; 0 before `prepare`. */
    int latencySamples() const noexcept { return latency; }
    /** The largest base-rate block `prepare` sized for. */
    int maxBlock() const noexcept { return preparedBlock; }

    /**
        Four lanes: left and right of a stage's direct branch, then of its delayed branch. The branches
        give a stage's even and odd output samples, so one vector is also two interleaved stereo samples.
    */
    using Lanes = float __attribute__ ((vector_size (16)));

private:
    /** One 2x stage: an allpass cascade per branch, both branches in the lanes of one vector. */
    struct Cascade
    {
        std::vector<Lanes> coefficients, states;
        /** Sections the delayed branch has: one fewer than the direct branch's when their count is odd. */
        bool directHasExtra = false;

        static constexpr size_t mostSections = 6;

        /** Runs `count` vectors from `read (i)` through the cascade into `write (i, y)`; up to `mostSections`. */
        template <typename Read, typename Write>
        void run (int count, Read read, Write write) noexcept;
        template <size_t sections, typename Read, typename Write>
        bool runIfSections (int count, Read read, Write write) noexcept;
        template <size_t sections, bool lastOnDirectOnly, typename Read, typename Write>
        void runHeld (int count, Read read, Write write) noexcept;
        void clear() noexcept;
        /** What JUCE's stages do after every block, so slow decays never reach denormal range. */
        void snapToZero() noexcept;
    };

    struct Stage
    {
        Cascade up, down;
        float downDelay[maxChannels] {};
        /** The stage's upsampled output, stereo interleaved at its higher rate; the last stage writes `planar`. */
        std::vector<float> interleaved;
    };

    template <typename Read, typename Write>
    static void runUp (Cascade& cascade, int numIn, Read read, Write write) noexcept;
    template <typename Read, typename Write>
    static void runDown (Stage& stage, int numOut, Read read, Write write) noexcept;
    void compensateLatency (float* const* channels, int numChannels, int numSamples) noexcept;

    std::vector<Stage> stages;
    std::vector<float> planar[maxChannels];
    float* planarPointers[maxChannels] {};
    int preparedBlock = 0, latency = 0;

    // JUCE's compensation: a first-order Thiran allpass that delays the output to the next whole sample.
    bool compensating = false;
    float thiranAlpha = 0.0f;
    float previousIn[maxChannels] {}, previousOut[maxChannels] {};
};
} // namespace rig
