#include "rig/blocks/capture/engine/CaptureGain.h"

#include "nam/linear.h"
#include "nam/lstm.h"
#include "nam/model.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rig::captureGain
{
namespace
{
// Long enough for a standard capture's receptive field to fill and a low string's few cycles, short enough that the
// largest network the engine takes plays it in well under a second.
constexpr int noteLength = 2048;
// Three strings' fundamentals, each a third of the peak.
constexpr double noteHz[] = { 110.0, 247.0, 392.0 };

double gainOf (double db)
{
    return std::pow (10.0, db / 20.0);
}

std::optional<double> decibels (double ratio)
{
    if (! std::isfinite (ratio))
        return std::nullopt;
    return 20.0 * std::log10 (std::max (ratio, 1.0e-30));
}

std::optional<double> linearGainDb (const nam::Linear& linear, double inputDb, double outputDb)
{
    // In float, as the engine computes: weights whose energy is beyond float's range overflow when played.
    float energy = 0.0f;
    for (const auto& response : linear.GetTrainedImpulseResponses())
    {
        float sum = 0.0f;
        for (const float tap : response)
            sum += tap * tap;
        energy = std::max (energy, sum);
    }
    if (! std::isfinite (energy))
        return std::nullopt;
    float offset = 0.0f;
    for (const float b : linear.GetBias())
        offset = std::max (offset, std::abs (b));
    const double referenceRms = referencePeak / 3.0 * std::sqrt (1.5);
    const double outputRms = std::sqrt ((double) energy) * referenceRms * gainOf (inputDb) + (double) offset;
    return decibels (outputRms * gainOf (outputDb) / referenceRms);
}
} // namespace

std::optional<double> measureDb (nam::DSP& model, double modelRate, int maxBlock, double inputDb, double outputDb)
{
    if (const auto* linear = dynamic_cast<const nam::Linear*> (&model))
        return linearGainDb (*linear, inputDb, outputDb);

    const int pieceLength = std::clamp (maxBlock, 1, noteLength);
    model.Reset (modelRate, pieceLength);
    std::vector<float> input ((size_t) pieceLength), output ((size_t) pieceLength);
    const double inputGain = gainOf (inputDb);
    double inputEnergy = 0.0, outputEnergy = 0.0;
    for (int start = 0; start + pieceLength <= noteLength; start += pieceLength)
    {
        for (int i = 0; i < pieceLength; ++i)
        {
            double note = 0.0;
            for (const double hz : noteHz)
                note += referencePeak / 3.0 * std::sin (2.0 * M_PI * hz * (start + i) / modelRate);
            input[(size_t) i] = (float) (note * inputGain);
        }
        float* in = input.data();
        float* out = output.data();
        model.process (&in, &out, pieceLength);
        // The second half: past the capture's onset.
        for (int i = std::max (0, noteLength / 2 - start); i < pieceLength; ++i)
        {
            inputEnergy += (double) input[(size_t) i] * input[(size_t) i] / (inputGain * inputGain);
            outputEnergy += (double) output[(size_t) i] * output[(size_t) i];
        }
    }
    // The networks start from a cleared history on their next reset; an LSTM's state runs on across resets.
    if (auto* lstm = dynamic_cast<nam::lstm::LSTM*> (&model))
        lstm->RestoreInitialState();
    return decibels (std::sqrt (outputEnergy / inputEnergy) * gainOf (outputDb));
}
} // namespace rig::captureGain
