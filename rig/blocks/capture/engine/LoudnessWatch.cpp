/*
 * Gathers a capture's input energy and output samples until a window is full, then turns the
 * window into two ratios in decibels, one for AC and one for DC. A run of loud windows sets a
 * verdict that stays until a reset. Resetting keeps the window length and the calibration.
 */
#include "rig/blocks/capture/engine/LoudnessWatch.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
double decibels (double ratio)
{
    // The floor keeps the logarithm finite on silence: 1e-30 gives -600 dB, the figure a reset
    // starts from.
    return 20.0 * std::log10 (std::max (ratio, 1.0e-30));
}
} // namespace

void LoudnessWatch::prepare (double sampleRate) noexcept
{
    windowLength = std::max (1, (int) std::lround (sampleRate * windowSeconds));
    reset();
}

void LoudnessWatch::setCalibration (double inputGain, double outputGain) noexcept
{
    inputScale = inputGain > 0.0 ? 1.0 / inputGain : 1.0;
    outputScale = outputGain;
}

void LoudnessWatch::reset() noexcept
{
    inputEnergy = outputSum = outputEnergy = 0.0;
    heard = loudWindows = 0;
    judgedTooLoud = false;
    loudestGain = loudestDc = -600.0;
}

double LoudnessWatch::energyOf (const float* samples, int count) noexcept
{
    double energy = 0.0;
    for (int i = 0; i < count; ++i)
        energy += (double) samples[i] * samples[i];
    return energy;
}

bool LoudnessWatch::hear (double chunkInputEnergy, const float* output, int count) noexcept
{
    if (count <= 0)
        return judgedTooLoud;
    double sum = 0.0, energy = 0.0;
    for (int i = 0; i < count; ++i)
    {
        sum += output[i];
        energy += (double) output[i] * output[i];
    }
    inputEnergy += chunkInputEnergy;
    outputSum += sum;
    outputEnergy += energy;
    heard += count;
    // Chunks are not split, so a window may run long: with 2400 samples wanted, two chunks of 2048
    // close it at 4096.
    if (heard >= windowLength)
        closeWindow();
    return judgedTooLoud;
}

void LoudnessWatch::closeWindow() noexcept
{
    const double inputRms = std::sqrt (inputEnergy / heard) * inputScale;

    const double mean = outputSum / heard;
    // The mean square less the squared mean leaves the AC power; rounding can take it just below
    // zero, where the root would not be a number.
    const double acRms = std::sqrt (std::max (0.0, outputEnergy / heard - mean * mean)) * outputScale;
    const double dc = std::abs (mean) * outputScale;
    // Not a number: the holder's own check of every sample silences that.
    const double gainDb = decibels (acRms / std::max (inputRms, quietestInput));
    const double dcDb = decibels (dc / std::max (inputRms, quietestForDc));
    loudestGain = std::max (loudestGain, gainDb);
    loudestDc = std::max (loudestDc, dcDb);
    // One window within both bounds starts the count again.
    loudWindows = (gainDb > boundDb || dcDb > boundDb) ? loudWindows + 1 : 0;
    judgedTooLoud = judgedTooLoud || loudWindows >= momentWindows;
    inputEnergy = outputSum = outputEnergy = 0.0;
    heard = 0;
}
} // namespace rig
