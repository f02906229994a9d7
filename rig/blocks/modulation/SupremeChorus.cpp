/*
 * Runs each channel through its own delay path, with one shared triangle moving the two delays.
 * render works out the sweep rate, the delay centres and the mix amounts once per buffer, then
 * reads both wet signals before crossing them and adding the dry. The sweep phase and the path
 * memory persist between buffers until reset.
 */
#include "rig/blocks/modulation/SupremeChorus.h"

#include <algorithm>
#include <cmath>

namespace rig
{
SupremeChorus::SupremeChorus (const BlockType& blockType) : FxBlock (blockType) {}

void SupremeChorus::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    for (auto& channel : paths)
        channel.prepare (sampleRate, std::min (0.49 * sampleRate, 5500.0), std::min (0.49 * sampleRate, 6875.0));
    reset();
}

void SupremeChorus::reset()
{
    for (auto& channel : paths)
        channel.reset();
    sweep.setPhase (0.0);
}

void SupremeChorus::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;
    using namespace modParam::supreme;

    // The rate spans 0.1 to 6 Hz, with more knob travel for slow sweeps: speed 4 gives about 1.46
    // Hz.
    sweep.setIncrement ((0.1 + 5.9 * std::pow (value (speed) / 10.0, 1.6)) / sampleRate);
    const double centre = 0.0075 * sampleRate;
    // At most 2.8 ms, which stays below the nearest centre: 3.75 - 2.8 leaves 0.95 ms.
    const double swing = value (depth) / 10.0 * 0.0028 * sampleRate;
    const double spacing = value (time) / 10.0;
    // The left centre moves out to 12 ms while the right one moves in to 3.75 ms.
    const double leftCentre = (1.0 + 0.6 * spacing) * centre;
    const double rightCentre = (1.0 - 0.5 * spacing) * centre;
    // Stops at 0.5, where both sides carry the same wet mix; going further would start to swap
    // them.
    const auto crossMix = (float) (value (dimension) / 10.0 * 0.5);
    const bool wetOnly = value (vibrato) > 0.5f;

    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;

    for (int n = 0; n < numSamples; ++n)
    {
        const double v = sweep.next (Lfo::triangle);
        const float x = left[n];
        const float wetLeft = paths[0].process (x, leftCentre + swing * v);

        if (! stereo)
        {
            // With one channel there is nothing to cross-mix, so "dimension" has no effect here.
            left[n] = wetOnly ? wetLeft : 0.75f * (x + wetLeft);
            continue;
        }

        const float xRight = right[n];
        const float wetRight = paths[1].process (xRight, rightCentre - swing * v);
        const float mixedLeft = (1.0f - crossMix) * wetLeft + crossMix * wetRight;
        const float mixedRight = (1.0f - crossMix) * wetRight + crossMix * wetLeft;
        left[n] = wetOnly ? mixedLeft : 0.75f * (x + mixedLeft);
        right[n] = wetOnly ? mixedRight : 0.75f * (xRight + mixedRight);
    }
}
} // namespace rig
