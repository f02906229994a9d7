#pragma once

#include "rig/model/Block.h"

#include <cmath>
#include <memory>

namespace tailtest
{
/** The catalogue entry of a delay or reverb type, by its id. */
const rig::BlockType& typeOf (const char* id);

/** A prepared block of that type, at `sampleRate` with buffers of up to `maxBlock`. */
std::unique_ptr<rig::FxBlock> makeBlock (const char* id, double sampleRate = 48000.0, int maxBlock = 512);

/** Sets the live value of the parameter with this id as a player's control does, held to its range. */
void set (rig::Block& block, const char* paramId, float value);

/**
    Runs `block` over a stereo signal of `numSamples` samples in buffers of `blockSize`, and returns the
    output. `left` and `right` give the input sample by index.
*/
template <typename Input>
juce::AudioBuffer<float> run (rig::Block& block, int numSamples, Input input, int blockSize = 256,
                              rig::ProcessInfo info = {})
{
    juce::AudioBuffer<float> out (2, numSamples);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int n = std::min (blockSize, numSamples - start);
        for (int i = 0; i < n; ++i)
        {
            const auto [l, r] = input (start + i);
            buffer.setSample (0, i, l);
            buffer.setSample (1, i, r);
        }
        block.process (buffer, n, info);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, buffer, ch, 0, n);
    }
    return out;
}

/** Runs `numSamples` of silence through `block` at `bpm`, in buffers of 256. */
inline void runSilence (rig::Block& block, int numSamples = 256, double bpm = 120.0)
{
    run (block, numSamples, [] (int) { return std::pair<float, float> { 0.0f, 0.0f }; }, 256, { 48000.0, bpm });
}

/** A steady input of `level` on both sides. */
inline auto constant (float level)
{
    return [=] (int) { return std::pair<float, float> { level, level }; };
}

/** An input of one sample of `leftLevel`/`rightLevel` at index `at`, silence elsewhere. */
inline auto impulse (float leftLevel = 1.0f, float rightLevel = 1.0f, int at = 0)
{
    return [=] (int i) { return std::pair<float, float> { i == at ? leftLevel : 0.0f, i == at ? rightLevel : 0.0f }; };
}

/** One empty buffer through the block, so that it hands its controls to its engine. */
inline void configure (rig::FxBlock& block)
{
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    block.process (buffer, 64, {});
}

/** The reverb tests' steady input: two sines, one fast and one slow. */
inline float steadyInput (int i)
{
    return (float) std::sin (i * 0.731) * 0.3f + (float) std::sin (i * 0.0193) * 0.2f;
}

/** Index of the sample with the largest magnitude in [from, to) of one channel. */
int peakIndex (const juce::AudioBuffer<float>& buffer, int channel, int from, int to);
} // namespace tailtest
