/*
 * Runs a loaded capture between two gain ramps, in place on a mono buffer. A loading thread builds
 * an engine, which pairs the model with a resampler when the rates differ, and swaps it in under a
 * spin lock. The audio thread holds that lock for a whole process call if it gets it, so an engine
 * can't be swapped out while it runs. Preparing for a new format takes the engine out, rebuilds it
 * around the same model and puts it back.
 */
#include "rig/blocks/capture/engine/NamBlock.h"

#include "nam/model.h"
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
void NamBlock::GainRamp::setLength (int samples)
{
    // The smoother's reset also ends a ramp under way, at its target.
    smoother.reset (samples);
}

void NamBlock::GainRamp::setTarget (float gain)
{
    // A factor per sample can never reach or leave 0 (log 0), so silence is approached through a floor
    // and becomes exact once the ramp is over.
    silent = gain <= 0.0f;
    smoother.setTargetValue (silent ? floorGain : std::max (gain, floorGain));
}

void NamBlock::GainRamp::snap()
{
    smoother.setCurrentAndTargetValue (smoother.getTargetValue());
}

void NamBlock::GainRamp::apply (float* samples, int count)
{
    if (smoother.isSmoothing())
    {
        for (int i = 0; i < count; ++i)
        {
            const float gain = smoother.getNextValue();
            // The smoother stops smoothing on the ramp's last step, so a fade to silence ends on
            // an exact 0 rather than on the floor.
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
NamBlock::Engine::~Engine() = default;

void NamBlock::Engine::run (float* samples, int count)
{
    float* out = output.data();
    if (resampler != nullptr)
        resampler->ProcessBlock (&samples, &out, count, innerProcess);
    else
        model->process (&samples, &out, count);
    // The model writes to a buffer of its own, sized for the largest block, so a larger count
    // would overrun it.
    std::copy (out, out + count, samples);
}

NamBlock::NamBlock() = default;
NamBlock::~NamBlock() = default;

std::unique_ptr<NamBlock::Engine> NamBlock::buildEngine (std::unique_ptr<nam::DSP> model, const ModelInfo& info,
                                                         double hostRate, int maxBlock) const
{
    auto engine = std::make_unique<Engine>();
    engine->info = info;
    maxBlock = std::max (maxBlock, 1);

    // A model that does not know its rate is taken to run at the host's, and so gets no resampler.
    const double modelRate = info.expectedSampleRate > 0.0 ? info.expectedSampleRate : hostRate;
    if (std::abs (modelRate - hostRate) > sameRateTolerance && ! model->SupportsArbitrarySampleRate())
    {
        // The model sees chunks at its own rate: 512 host samples at 44100 Hz make 557.3 at 48000
        // Hz, rounded up to 558, and 590 with the margin.
        const double largestChunk = std::ceil (maxBlock * modelRate / hostRate) + modelBlockMargin;
        // Written as a negation so that a value that is not a number is refused too; converting
        // either to int would be undefined.
        if (! (largestChunk <= std::numeric_limits<int>::max()))
            throw std::runtime_error ("Unsupported model sample rate: " + std::to_string (modelRate));
        model->Reset (modelRate, (int) largestChunk);

        engine->resampler = std::make_unique<Resampler> (modelRate);
        engine->resampler->Reset (hostRate, maxBlock);
        engine->latency = measureResamplerLatency (modelRate, hostRate, maxBlock);
        // The raw pointer stays good when the model moves into the engine below, since only its
        // ownership changes hands.
        engine->innerProcess = [rawModel = model.get()] (float** in, float** out, int count) {
            if (count > 0)
                rawModel->process (in, out, count);
        };
    }
    else
    {
        model->Reset (hostRate, maxBlock);
    }

    engine->output.assign ((size_t) maxBlock, 0.0f);
    engine->model = std::move (model);
    return engine;
}

int NamBlock::measureResamplerLatency (double innerRate, double hostRate, int maxBlock)
{
    maxBlock = std::max (maxBlock, 1);
    Resampler probe (innerRate);
    probe.Reset (hostRate, maxBlock);

    // Listens for 50 ms, 2400 samples at 48 kHz; a longer delay would not be found.
    const int total = (int) std::ceil (hostRate * 0.05);
    std::vector<float> input ((size_t) maxBlock), output ((size_t) maxBlock);
    float* in = input.data();
    float* out = output.data();
    const Resampler::InnerProcess passThrough = [] (float** innerIn, float** innerOut, int count) {
        std::copy (innerIn[0], innerIn[0] + count, innerOut[0]);
    };

    float peak = 0.0f;
    int peakAt = 0;
    for (int start = 0; start < total; start += maxBlock)
    {
        std::fill (input.begin(), input.end(), 0.0f);
        const int count = std::min (total - start, maxBlock);
        if (start == 0)
            input[0] = 1.0f;
        probe.ProcessBlock (&in, &out, count, passThrough);
        for (int i = 0; i < count; ++i)
        {
            // The impulse goes in at sample 0, so the index of the largest output is the delay
            // itself. Of equal peaks the first counts, and no output at all gives 0.
            if (std::abs (output[(size_t) i]) > peak)
            {
                peak = std::abs (output[(size_t) i]);
                peakAt = start + i;
            }
        }
    }
    return peakAt;
}

void NamBlock::process (float* samples, int count)
{
    const juce::SpinLock::ScopedTryLockType lock (engineLock);
    if (! lock.isLocked() || active == nullptr)
        return;
    // Tested after the engine, so a block without one passes audio through even while this is set.
    // Swapping engines does not lift it.
    if (silenced.load (std::memory_order_relaxed))
    {
        juce::FloatVectorOperations::clear (samples, count);
        return;
    }

    const auto& info = active->info;
    // With the interface at 12 dBu and a capture made at 18 dBu, calibration takes off 6 dB.
    // Likewise a capture of loudness -24 is raised by 6 dB when normalising.
    const float inputDb = settings.inputDb
                          + (settings.calibrate && info.hasInputLevel ? (float) ((double) settings.interfaceDbu - info.inputLevel) : 0.0f);
    const float outputDb = settings.outputDb
                           + (settings.normalise && info.hasLoudness ? (float) (normalisedLoudness - info.loudness) : 0.0f);
    // A level at or below the silence threshold becomes a gain of 0, which the ramp treats as
    // silence. Setting an unchanged target on every call does not restart the ramp.
    inputGain.setTarget (juce::Decibels::decibelsToGain (inputDb, levelSilenceDb));
    outputGain.setTarget (juce::Decibels::decibelsToGain (outputDb, levelSilenceDb));

    // A host may send more than it announced: 1200 samples with a largest block of 512 run as 512,
    // 512 and 176.
    for (int start = 0; start < count; start += maxBlockSize)
    {
        float* chunk = samples + start;
        const int chunkSize = std::min (count - start, maxBlockSize);
        inputGain.apply (chunk, chunkSize);
        active->run (chunk, chunkSize);
        outputGain.apply (chunk, chunkSize);
        // Weights or a gain at the edge of float's range overflow on ordinary input.
        if (! allFinite (chunk, chunkSize))
        {
            silenced.store (true, std::memory_order_relaxed);
            // Clears the whole buffer, chunks already processed included.
            juce::FloatVectorOperations::clear (samples, count);
            break;
        }
    }

    if (active->resampler != nullptr)
        shortfallLog.add (active->resampler->TakeShortfalls());
}

void NamBlock::prepare (double hostRate, int maxBlock)
{
    hostSampleRate = hostRate;
    maxBlockSize = std::max (1, maxBlock);
    const int rampLength = (int) std::floor (hostRate * levelRampSeconds);
    inputGain.setLength (rampLength);
    outputGain.setLength (rampLength);

    // Audio passes through while the engine is rebuilt. If the build throws, the model has already
    // left the old engine, so the block stays empty.
    auto old = exchangeEngine (nullptr);
    if (old == nullptr)
        return;
    // The old engine's model is reused: a capture's file is read once, whatever the host does later.
    exchangeEngine (buildEngine (std::move (old->model), old->info, hostSampleRate, maxBlockSize));
}

std::unique_ptr<NamBlock::Engine> NamBlock::exchangeEngine (std::unique_ptr<Engine> engine)
{
    // Read before the swap, after which `engine` holds the previous one.
    latencySamples.store (engine != nullptr ? engine->latency : 0, std::memory_order_release);
    {
        const juce::SpinLock::ScopedLockType lock (engineLock);
        std::swap (active, engine);
    }
    // The old engine leaves with the lock already released, so the audio thread is not kept out
    // while the caller deletes it.
    return engine;
}

void NamBlock::snapGains()
{
    // Targets are set while processing, so this jumps to the levels last asked for there, not to
    // settings changed since.
    inputGain.snap();
    outputGain.snap();
}

void NamBlock::reportWarnings() const
{
    shortfallLog.report (std::cerr, juce::Time::getMillisecondCounter());
}
} // namespace rig
