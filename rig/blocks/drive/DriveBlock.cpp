/*
 * Provides the fixed frame in which a drive runs: `prepare` sets the rates and filters and ends in
 * `reset`, and `render` takes each buffer through the subclass's hooks and the oversampler. The
 * audio is changed in place at every step, first in the host's buffer, then in the oversampler's
 * block, then in the host's buffer again.
 */
#include "rig/blocks/drive/DriveBlock.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    constexpr double dcBlockerHz = 18.0;
}

DriveBlock::DriveBlock (const BlockType& blockType) : FxBlock (blockType)
{
}

void DriveBlock::prepare (double sampleRate, int maxBlockSize)
{
    baseRate = sampleRate;
    oversampledRate = sampleRate * oversamplingFactor;
    oversampler.prepare (2, oversamplingFactorLog2, false, maxBlockSize);
    for (auto& blocker : dcBlockers)
        blocker.setCutoff (dcBlockerHz, baseRate);
    // Both rates must be set by now, since the subclasses design their filters from them.
    setup();
    reset();
}

void DriveBlock::reset()
{
    oversampler.reset();
    for (auto& blocker : dcBlockers)
        blocker.reset();
    clear();
}

int DriveBlock::choiceOf (int index, int count) const noexcept
{
    // With three entries, 2.6 rounds to 3 and is held at 2. `count` must be at least 1, or the
    // clamp's bounds would cross.
    return (int) std::clamp (std::lround (value (index)), 0L, (long) count - 1);
}

void DriveBlock::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;

    if (oversampler.maxBlock() == 0 || numSamples < 0 || numSamples > oversampler.maxBlock())
        return;

    update();

    const int numChannels = stereo ? 2 : 1;
    // In mono the second pointer is null; the loops stop at `numChannels` and so do not reach it.
    std::array<float*, 2> channels { buffer.getWritePointer (0), stereo ? buffer.getWritePointer (1) : nullptr };

    for (int ch = 0; ch < numChannels; ++ch)
        pre (ch, channels[(size_t) ch], numSamples);

    auto oversampled = oversampler.upsample (channels.data(), numChannels, numSamples);
    // `shape` has to write its result back into this block, because `downsample` takes no other
    // input.
    for (int ch = 0; ch < numChannels; ++ch)
        shape (ch, oversampled.getChannelPointer ((size_t) ch), (int) oversampled.getNumSamples());
    oversampler.downsample (channels.data(), numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = channels[(size_t) ch];
        post (ch, samples, numSamples);
        auto blocker = dcBlockers[(size_t) ch];
        for (int i = 0; i < numSamples; ++i)
            samples[i] = blocker.highPass (samples[i]);
        dcBlockers[(size_t) ch] = blocker;
    }
}
} // namespace rig
