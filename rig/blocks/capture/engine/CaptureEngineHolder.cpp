#include "rig/blocks/capture/engine/CaptureEngineHolder.h"

#include "rig/blocks/capture/engine/EngineFailure.h"

#include "nam/stop_question.h"
#include "nam/model.h"
#include "platform/MonotonicClock.h"
#include "rig/dsp/Finite.h"
#include "rig/dsp/Gain.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

namespace rig
{
namespace
{
// The loudness every capture is brought to when normalising, in dB.
constexpr double normalisedLoudness = -18.0;
// Rates closer than this are the same rate as far as a capture can tell.
constexpr double sameRateTolerance = 0.5;
// Room beyond the largest chunk the resampler hands the model, for its rounding.
constexpr int modelBlockMargin = 32;
} // namespace


//==============================================================================
void CaptureEngineHolder::GainRamp::setLength (int samples)
{
    smoother.reset (samples);
}

void CaptureEngineHolder::GainRamp::setTarget (float gain)
{
    // A factor per sample can never reach or leave 0 (log 0), so silence is approached through a floor
    // and becomes exact once the ramp is over.
    silent = gain <= 0.0f;
    smoother.setTargetValue (silent ? floorGain : std::max (gain, floorGain));
}

void CaptureEngineHolder::GainRamp::snap()
{
    smoother.setCurrentAndTargetValue (smoother.getTargetValue());
}

void CaptureEngineHolder::GainRamp::apply (float* samples, int count)
{
    if (smoother.isSmoothing())
    {
        for (int i = 0; i < count; ++i)
        {
            const float gain = smoother.getNextValue();
            samples[i] *= (silent && ! smoother.isSmoothing()) ? 0.0f : gain;
        }
        return;
    }
    if (silent)
        juce::FloatVectorOperations::clear (samples, count);
    else
        juce::FloatVectorOperations::multiply (samples, smoother.getTargetValue(), count);
}

//==============================================================================
CaptureEngineHolder::Engine::Engine (std::unique_ptr<nam::DSP> capture, const ModelInfo& captureInfo)
    : model (std::move (capture)), info (captureInfo)
{
}

CaptureEngineHolder::Engine::~Engine() = default;

void CaptureEngineHolder::Engine::run (float* samples, int count)
{
    float* out = output.data();
    if (resampler != nullptr)
        resampler->ProcessBlock (&samples, &out, count, innerProcess);
    else
        model->process (&samples, &out, count);
    std::copy (out, out + count, samples);
}

void CaptureEngineHolder::Engine::takeShortfalls (::dsp::ShortfallLog& log)
{
    if (resampler != nullptr)
        log.add (resampler->TakeShortfalls());
}

CaptureEngineHolder::CaptureEngineHolder() = default;
CaptureEngineHolder::~CaptureEngineHolder() = default;

std::unique_ptr<CaptureEngineHolder::Engine> CaptureEngineHolder::buildEngine (std::unique_ptr<nam::DSP> model, const ModelInfo& info,
                                                                   double hostRate, int maxBlock)
{
    auto engine = std::make_unique<Engine> (std::move (model), info);
    engine->rebuildFor (hostRate, maxBlock);
    return engine;
}

std::unique_ptr<CaptureEngineHolder::Engine> CaptureEngineHolder::Loading::buildEngine (std::unique_ptr<nam::DSP> model,
                                                                            const ModelInfo& info) const
{
    return CaptureEngineHolder::buildEngine (std::move (model), info, holder.hostSampleRate, holder.maxBlockSize);
}

void CaptureEngineHolder::Engine::rebuildFor (double newHostRate, int newMaxBlock)
{
    newMaxBlock = std::max (newMaxBlock, 1);
    // Whatever the engine was built for before is gone until this build is complete.
    hostRate = 0.0;
    innerProcess = nullptr;
    resampler.reset();
    latencySamples = 0;

    const double modelRate = info.expectedSampleRate > 0.0 ? info.expectedSampleRate : newHostRate;
    if (std::abs (modelRate - newHostRate) > sameRateTolerance && ! model->SupportsArbitrarySampleRate())
    {
        const double largestChunk = std::ceil (newMaxBlock * modelRate / newHostRate) + modelBlockMargin;
        if (! (largestChunk <= std::numeric_limits<int>::max()))
            throw std::runtime_error ("Unsupported model sample rate: " + std::to_string (modelRate));
        model->Reset (modelRate, (int) largestChunk);

        auto newResampler = std::make_unique<Resampler> (modelRate);
        newResampler->Reset (newHostRate, newMaxBlock);
        // The resampler's design figure, where the first design measured where an impulse peaks: a 2:1
        // conversion loses an impulse between its samples, so the peak's place is not the delay the player hears,
        // while the design figure holds a tone's delay within 1 ms at every block size and pair of rates.
        latencySamples = (int) std::lround (newResampler->LatencySamples());
        resampler = std::move (newResampler);
        innerProcess = [rawModel = model.get()] (float** in, float** out, int count) {
            if (count > 0)
                rawModel->process (in, out, count);
        };
    }
    else
    {
        model->Reset (newHostRate, newMaxBlock);
    }

    output.assign ((size_t) newMaxBlock, 0.0f);
    hostRate = newHostRate;
    maxBlock = newMaxBlock;
}

void CaptureEngineHolder::process (float* samples, int count)
{
    if (count <= 0)
        return;
    if (! switching)
        takeHandOver();

    int done = 0;
    if (switching)
    {
        done = std::min (count, handover.samplesTo (0.0f, handoverStep));
        render (samples, done);
        handover.rampTo (0.0f, handoverStep, &samples, 1, 0, done);
        if (handover.value() == 0.0f)
            switchEngines();
    }
    if (done < count)
    {
        float* rest = samples + done;
        render (rest, count - done);
        handover.rampTo (1.0f, handoverStep, &rest, 1, 0, count - done);
    }
    heardSincePrepare = true;
    returnPlayedOut();
}

void CaptureEngineHolder::render (float* samples, int count)
{
    if (silentUntilHandOver)
    {
        juce::FloatVectorOperations::clear (samples, count);
        return;
    }
    if (active == nullptr || count <= 0)
        return;
    if (silenced.load (std::memory_order_relaxed) || playedTooLoud.load (std::memory_order_relaxed)
        || active->modelInfo().tooLoud)
    {
        juce::FloatVectorOperations::clear (samples, count);
        return;
    }

    aimGains (false);
    for (int start = 0; start < count; start += maxBlockSize)
    {
        float* chunk = samples + start;
        const int chunkSize = std::min (count - start, maxBlockSize);
        inputGain.apply (chunk, chunkSize);
        const double inputEnergy = LoudnessWatch::energyOf (chunk, chunkSize);
        active->run (chunk, chunkSize);
        if (watch.hear (inputEnergy, chunk, chunkSize))
        {
            playedTooLoud.store (true, std::memory_order_relaxed);
            juce::FloatVectorOperations::clear (samples, count);
            break;
        }
        outputGain.apply (chunk, chunkSize);
        // Weights or a gain at the edge of float's range overflow on ordinary input, or send what the blocks after
        // them overflow on; those would hold infinities in their state and stay silent after the capture is gone.
        if (! allWithin (chunk, chunkSize, loudestSample))
        {
            silenced.store (true, std::memory_order_relaxed);
            juce::FloatVectorOperations::clear (samples, count);
            break;
        }
        // The watch lets a moment of a capture's loudest through before it judges: that moment stops here.
        juce::FloatVectorOperations::clip (chunk, chunk, -loudestOutput, loudestOutput, chunkSize);
    }

    active->takeShortfalls (shortfallLog);
}

double CaptureEngineHolder::inputCalibrationDb (const Settings& given, const ModelInfo& info)
{
    return given.calibrate && info.hasInputLevel ? (double) given.interfaceDbu - info.inputLevel : 0.0;
}

double CaptureEngineHolder::outputCalibrationDb (const Settings& given, const ModelInfo& info)
{
    return given.normalise && info.hasLoudness ? normalisedLoudness - info.loudness : 0.0;
}

double CaptureEngineHolder::calibrationDb (const Settings& given, const ModelInfo& info)
{
    return inputCalibrationDb (given, info) + outputCalibrationDb (given, info);
}

bool CaptureEngineHolder::calibrationWithinBound (const Settings& given, const ModelInfo& info)
{
    return std::abs (calibrationDb (given, info)) <= calibrationBoundDb;
}

void CaptureEngineHolder::aimGains (bool snap)
{
    if (active == nullptr)
    {
        uncalibrated.store (false, std::memory_order_relaxed);
        return;
    }
    const auto& info = active->modelInfo();
    // Two values that each pass alone can add up to more than any real capture needs: then neither applies.
    const bool calibrated = calibrationWithinBound (settings, info);
    uncalibrated.store (! calibrated, std::memory_order_relaxed);
    const double inputCalibration = calibrated ? inputCalibrationDb (settings, info) : 0.0;
    const double outputCalibration = calibrated ? outputCalibrationDb (settings, info) : 0.0;
    watch.setCalibration (juce::Decibels::decibelsToGain (inputCalibration), juce::Decibels::decibelsToGain (outputCalibration));
    inputGain.setTarget (juce::Decibels::decibelsToGain (settings.inputDb + (float) inputCalibration, levelSilenceDb));
    outputGain.setTarget (juce::Decibels::decibelsToGain (settings.outputDb + (float) outputCalibration, levelSilenceDb));
    if (snap)
        snapGains();
}

void CaptureEngineHolder::takeHandOver() noexcept
{
    {
        // Pointer moves only. A slot for finished engines must be free, so that the engine this handover replaces
        // finds room there.
        const juce::SpinLock::ScopedTryLockType lock (engineLock);
        if (! lock.isLocked() || ! hasWaiting.load() || playedOut != nullptr || freeRetiredSlot() == nullptr)
            return;
        incoming = std::move (waiting);
        hasWaiting.store (false, std::memory_order_release);
    }
    switching = true;
    if (! heardSincePrepare)
        switchEngines(); // nothing to fade from
    else if (silentUntilHandOver)
    {
        handover.set (0.0f);
        switchEngines();
    }
}

void CaptureEngineHolder::switchEngines() noexcept
{
    playedOut = std::exchange (active, std::move (incoming));
    switching = false;
    silentUntilHandOver = false;
    silenced.store (false, std::memory_order_relaxed);
    playedTooLoud.store (false, std::memory_order_relaxed);
    watch.reset();
    // Silent here, or nothing heard yet: the new capture's own levels stand at once.
    aimGains (true);
}

void CaptureEngineHolder::returnPlayedOut() noexcept
{
    if (playedOut == nullptr)
        return;
    const juce::SpinLock::ScopedTryLockType lock (engineLock);
    if (! lock.isLocked())
        return;
    if (auto* slot = freeRetiredSlot())
        *slot = std::move (playedOut);
}

std::unique_ptr<CaptureEngineHolder::Engine>* CaptureEngineHolder::freeRetiredSlot() noexcept
{
    for (auto& slot : retired)
        if (slot == nullptr)
            return &slot;
    return nullptr;
}

void CaptureEngineHolder::prepareFor (double hostRate, int maxBlock)
{
    hostSampleRate = hostRate;
    maxBlockSize = std::max (1, maxBlock);
    const int rampLength = (int) std::floor (hostRate * levelRampSeconds);
    inputGain.setLength (rampLength);
    outputGain.setLength (rampLength);
    handoverStep = HandoverGain::stepAt (hostRate);
    watch.prepare (hostRate);

    // Nothing plays: the newest engine plays from the next call as it is, and the ones it replaces go now.
    std::unique_ptr<Engine> handedOver;
    std::array<std::unique_ptr<Engine>, 2> finished;
    bool handed = false;
    {
        const juce::SpinLock::ScopedLockType lock (engineLock);
        handed = hasWaiting.exchange (false, std::memory_order_acq_rel);
        handedOver = std::move (waiting);
        std::swap (finished, retired);
    }
    if (switching)
        playedOut = std::exchange (active, std::move (incoming));
    if (handed)
        std::swap (active, handedOver);
    playedOut.reset();
    switching = false;
    handover.set (1.0f);
    heardSincePrepare = false;

    // A capture waiting for its rebuild may be back at the format it was made for; one made for another format
    // waits, silent, for its rebuild on a loading thread.
    if (active == nullptr)
        active = std::move (stale);
    if (active != nullptr && ! active->isMadeFor (hostSampleRate, maxBlockSize))
        stale = std::move (active);
    silentUntilHandOver = stale != nullptr;
    latencySamples.store (active != nullptr ? active->latency() : 0, std::memory_order_release);
}

void CaptureEngineHolder::handOver (std::unique_ptr<Engine> engine)
{
    latencySamples.store (engine != nullptr ? engine->latency() : 0, std::memory_order_release);
    tooLoud.store (engine != nullptr && engine->modelInfo().tooLoud, std::memory_order_relaxed);
    std::unique_ptr<Engine> displaced;
    std::array<std::unique_ptr<Engine>, 2> finished;
    {
        const juce::SpinLock::ScopedLockType lock (engineLock);
        displaced = std::exchange (waiting, std::move (engine));
        hasWaiting.store (true, std::memory_order_release);
        std::swap (finished, retired);
    }
}

std::optional<juce::String> CaptureEngineHolder::rebuildStaleEngine()
{
    if (stale == nullptr)
        return std::nullopt;
    const int startedAt = formatChanges.load();
    const nam::StopQuestion::InForce asks ([this, startedAt] { return formatChanges.load() != startedAt; });
    bool stopped = false;
    const auto failure = engineFailure ([&] {
        try
        {
            stale->rebuildFor (hostSampleRate, maxBlockSize);
        }
        catch (const nam::LoadStopped&)
        {
            stopped = true; // the next prepare or a later rebuild takes it from here
        }
    });
    if (stopped)
        return std::nullopt;
    if (failure)
    {
        stale.reset();
        handOver (nullptr);
        return failure;
    }
    handOver (std::move (stale));
    return std::nullopt;
}

void CaptureEngineHolder::snapGains()
{
    inputGain.snap();
    outputGain.snap();
}

void CaptureEngineHolder::reportWarnings()
{
    shortfallLog.report (std::cerr, platform::millisecondsNow());
}
} // namespace rig
