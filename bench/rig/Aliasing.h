#pragma once

#include "rig/model/Block.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace blockbench
{
/**
    How far a block's strongest unwanted component lies below its fundamental, in dB: a 997 Hz sine at
    -1 dBFS (997 Hz, so that the aliases of the tone land between its harmonics) runs through the block
    until it has settled, then a 65536-point Blackman-Harris spectrum of the output is searched for the
    strongest bin more than 5 bins away from DC and from every harmonic. Larger is cleaner.
*/
inline double aliasingBelowFundamentalDb (rig::Block& block, double sampleRate = 48000.0, int blockSize = 256)
{
    constexpr int order = 16, size = 1 << order, guard = 5;
    constexpr double toneHz = 997.0;
    const double amplitude = std::pow (10.0, -1.0 / 20.0);
    block.prepare (sampleRate, blockSize);

    const int settle = (int) sampleRate; // one second
    std::vector<float> output;
    output.reserve ((size_t) size);
    juce::AudioBuffer<float> buffer (2, blockSize);
    const rig::ProcessInfo info { sampleRate, 120.0 };
    for (long long n = 0; (int) output.size() < size;)
    {
        for (int i = 0; i < blockSize; ++i, ++n)
        {
            const auto x = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * toneHz * (double) n / sampleRate));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        block.process (buffer, blockSize, info);
        if (n > settle)
            for (int i = 0; i < blockSize && (int) output.size() < size; ++i)
                output.push_back (buffer.getSample (0, i));
    }

    std::vector<float> spectrum ((size_t) size * 2, 0.0f);
    for (int i = 0; i < size; ++i)
    {
        const double t = juce::MathConstants<double>::twoPi * i / (size - 1);
        const double window = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        spectrum[(size_t) i] = (float) (output[(size_t) i] * window);
    }
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (spectrum.data());

    const double binHz = sampleRate / size;
    const int fundamentalBin = (int) std::lround (toneHz / binHz);
    double fundamental = 0.0;
    for (int b = fundamentalBin - guard; b <= fundamentalBin + guard; ++b)
        fundamental = std::max (fundamental, (double) spectrum[(size_t) b]);

    double strongest = 1.0e-30;
    for (int b = guard + 1; b < size / 2; ++b)
    {
        const double harmonic = b * binHz / toneHz;
        const double nearest = std::round (harmonic);
        if (nearest >= 1.0 && std::abs (b - nearest * toneHz / binHz) <= guard)
            continue;
        strongest = std::max (strongest, (double) spectrum[(size_t) b]);
    }
    return 20.0 * std::log10 (fundamental / strongest);
}
} // namespace blockbench
