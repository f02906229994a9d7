#include "rig/blocks/capture/engine/CaptureGain.h"

#include "nam/linear.h"
#include "nam/stop_question.h"
#include "nam/lstm.h"
#include "nam/model.h"
#include "nam/staged_real_fft.h"
#include "nam/zeroed_asking.h"
#include "rig/dsp/Lcg.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rig::captureGain
{
namespace
{
// The levels the noise plays at, quietest first: a capture loud only at a soft touch is heard before the louder
// input has moved its state.
constexpr double levelsDb[] = { -40.0, -20.0, -10.0 };
// Each level plays at least this long, and past the receptive field by at least this much, in seconds.
constexpr double shortestLevel = 0.5, heardPastTheReach = 0.25;
// Beyond this a network's reach is too long to hear at its load; the block's own watch hears it as it plays.
constexpr double longestLevel = 4.0;
// Zero padding of a linear capture's taps: the largest peak between two bins is then within a fraction of a dB.
constexpr int paddingFactor = 4;
constexpr int largestFftOrder = 23;
// A few milliseconds of the transform between two looks at whether the load is still wanted.
constexpr int butterfliesPerStep = 1 << 16;

double gainOf (double db)
{
    return std::pow (10.0, db / 20.0);
}

double decibels (double ratio)
{
    return 20.0 * std::log10 (std::max (ratio, 1.0e-30));
}

/** The largest magnitude of the taps' response over frequency; not finite when they overflow float's range. */
float peakResponse (const std::vector<float>& taps)
{
    int order = 10;
    while (order < largestFftOrder && (1 << order) < paddingFactor * (int) taps.size())
        ++order;
    nam::StagedRealFft fft;
    fft.prepare (order, butterfliesPerStep, nam::StopQuestion::inForce());
    std::vector<float> data;
    nam::assignZeroedAsking (data, (size_t) fft.getSize() + 2, nam::StopQuestion::inForce());
    // Taps past the transform's length (only at the largest receptive field) fold onto the first ones: their
    // energy still counts, their phase only roughly.
    for (size_t i = 0; i < taps.size(); ++i)
        data[i % (size_t) fft.getSize()] += taps[i];
    // The largest transform and its tables take a good part of a second, which a load asked to stop (a quit,
    // another preset) must not wait out.
    for (int step = 0; step < fft.forwardSteps(); ++step)
    {
        nam::StopQuestion::inForce().throwIfStopRequested();
        fft.forwardStep (data.data(), step);
    }
    float peak = 0.0f;
    for (size_t k = 0; k + 1 < data.size(); k += 2)
        peak = std::max (peak, std::hypot (data[k], data[k + 1]));
    return peak;
}

std::optional<Verdict> judgeLinear (const nam::Linear& linear, double inputDb, double outputDb)
{
    float peak = 0.0f;
    for (const auto& response : linear.GetTrainedImpulseResponses())
        peak = std::max (peak, peakResponse (response));
    // In float, as the engine computes: weights past float's range overflow when played.
    if (! std::isfinite (peak))
        return std::nullopt;
    float offset = 0.0f;
    for (const float b : linear.GetBias())
        offset = std::max (offset, std::abs (b));
    Verdict verdict;
    verdict.gainDb = decibels ((double) peak) + inputDb + outputDb;
    verdict.dcDb = decibels ((double) offset * gainOf (outputDb) / LoudnessWatch::quietestForDc);
    verdict.tooLoud = verdict.gainDb > boundDb || verdict.dcDb > boundDb;
    return verdict;
}

int levelLength (nam::DSP& model, double modelRate)
{
    const double reach = (double) std::max (model.GetPrewarmSamples(), 0) / modelRate;
    const double seconds = std::clamp (reach + heardPastTheReach, shortestLevel, longestLevel);
    return std::max (1, (int) std::lround (seconds * modelRate));
}
} // namespace

std::optional<Verdict> judge (nam::DSP& model, double modelRate, int maxBlock, double inputDb, double outputDb)
{
    if (const auto* linear = dynamic_cast<const nam::Linear*> (&model))
        return judgeLinear (*linear, inputDb, outputDb);

    const int pieceLength = std::clamp (maxBlock, 1, 2048);
    const int length = levelLength (model, modelRate);
    model.Reset (modelRate, pieceLength);
    LoudnessWatch watch;
    watch.prepare (modelRate);
    watch.setCalibration (gainOf (inputDb), gainOf (outputDb));
    std::vector<float> input ((size_t) pieceLength), output ((size_t) pieceLength);
    Lcg noise;
    bool finite = true;
    for (const double levelDb : levelsDb)
    {
        // Uniform noise of this RMS, as the capture takes it after its input calibration.
        const float peak = (float) (gainOf (levelDb + inputDb) * std::sqrt (3.0));
        for (int start = 0; start < length && finite; start += pieceLength)
        {
            nam::StopQuestion::inForce().throwIfStopRequested();
            const int count = std::min (pieceLength, length - start);
            for (int i = 0; i < count; ++i)
                input[(size_t) i] = peak * noise.next();
            float* in = input.data();
            float* out = output.data();
            model.process (&in, &out, count);
            finite = std::all_of (output.begin(), output.begin() + count, [] (float v) { return std::isfinite (v); });
            watch.hear (LoudnessWatch::energyOf (in, count), out, count);
        }
    }
    // The networks start from a cleared history on their next reset; an LSTM's state runs on across resets.
    if (auto* lstm = dynamic_cast<nam::lstm::LSTM*> (&model))
        lstm->RestoreInitialState();
    if (! finite)
        return std::nullopt;
    return Verdict { watch.loudestGainDb(), watch.loudestDcDb(), watch.tooLoud() };
}
} // namespace rig::captureGain
