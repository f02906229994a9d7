#pragma once

#include "rig/model/Block.h"
#include "tests/support/TonePhasor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace blocktest
{
/** Processes a mono signal in place, `numSamples` at a time. */
using MonoProcess = std::function<void (float* samples, int numSamples)>;

/** A block run on a mono signal: both channels carry it, channel `channel` comes back. */
inline MonoProcess monoThrough (rig::Block& block, double sampleRate, int channel = 0)
{
    auto stereo = std::make_shared<juce::AudioBuffer<float>> (2, 8192);
    return [&block, sampleRate, channel, stereo] (float* samples, int numSamples) {
        stereo->setSize (2, numSamples, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            stereo->copyFrom (ch, 0, samples, numSamples);
        block.process (*stereo, numSamples, { sampleRate, 120.0 });
        std::copy_n (stereo->getReadPointer (channel), numSamples, samples);
    };
}

/** The output of `process` for a sine of `hz` and `amplitude`, `numSamples` long, in buffers of `blockSize`. */
inline std::vector<float> sineThrough (const MonoProcess& process, double hz, double amplitude, double rate,
                                       int numSamples, int blockSize = 256)
{
    std::vector<float> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = (float) (amplitude * std::sin (2.0 * M_PI * hz * i / rate));
    for (int start = 0; start < numSamples; start += blockSize)
        process (out.data() + start, std::min (blockSize, numSamples - start));
    return out;
}

/** A whole number of cycles of `hz`, about `seconds` long. */
inline int wholeCycles (double hz, double rate, double seconds)
{
    return (int) std::lround (std::max (4.0, std::round (hz * seconds)) * rate / hz);
}

/** Amplitude in dB, relative to 1, of the component at `hz` in `out` after its first `settle` samples. */
inline double componentDb (const std::vector<float>& out, int settle, double hz, double rate)
{
    const int length = std::min (wholeCycles (hz, rate, 0.2), (int) out.size() - settle);
    return 20.0 * std::log10 (std::abs (capture_test::phasorAt (out, (size_t) settle, (size_t) length, hz, rate)));
}

/** Gain in dB of a steady sine through `process`, measured after `settleSeconds`. */
inline double sineGainDb (const MonoProcess& process, double hz, double rate, double amplitude = 0.1,
                          double settleSeconds = 0.5)
{
    const int settle = (int) (settleSeconds * rate);
    const auto out = sineThrough (process, hz, amplitude, rate, settle + wholeCycles (hz, rate, 0.2));
    return componentDb (out, settle, hz, rate) - 20.0 * std::log10 (amplitude);
}

/**
    How much louder, in dB, a steady sine of `hz` and `amplitude` comes out of a fresh block from `make` (prepared
    at `rate`) with the parameter `paramId` at `to` than at `from`.
*/
template <typename MakeBlock>
double riseDb (MakeBlock make, const char* paramId, float from, float to, double hz, double rate, double amplitude,
               double settleSeconds = 0.5)
{
    double levels[2];
    for (int i = 0; i < 2; ++i)
    {
        const auto block = make();
        block->setLiveValue (block->type().paramIndex (paramId), i == 0 ? from : to);
        levels[i] = sineGainDb (monoThrough (*block, rate), hz, rate, amplitude, settleSeconds);
    }
    return levels[1] - levels[0];
}

/** Gain in dB of `block` (already prepared at `rate`) for a steady sine fed to both channels, read on channel 0. */
inline double sineGainDb (rig::Block& block, double hz, double rate = 48000.0)
{
    return sineGainDb (monoThrough (block, rate), hz, rate);
}
} // namespace blocktest
