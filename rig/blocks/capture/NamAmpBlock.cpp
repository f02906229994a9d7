#include "rig/blocks/capture/NamAmpBlock.h"

#include "nam/get_dsp.h"
#include "nam/limits.h"
#include "nam/load_failure.h"
#include "nam/slimmable.h"
#include "nam/stop_question.h"
#include "rig/blocks/capture/CaptureParams.h"
#include "rig/blocks/capture/engine/CaptureGain.h"
#include "rig/blocks/capture/engine/EngineFailure.h"
#include "rig/bounded/ResponseFile.h"
#include "rig/model/FreedMemory.h"
#include "rig/model/LoadTexts.h"
#include "rig/model/ResponseReport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <variant>

namespace rig
{
namespace
{
// Captures are trained at 48 kHz unless their file says otherwise: the format's convention.
constexpr double unstatedCaptureRate = 48000.0;

/** What the player is told about a capture file the engine refused; names and versions from the file are cut
    short, since the file may hold anything. */
Report describeLoadFailure (const nam::LoadFailure& failure, const juce::File& file)
{
    const auto subject = juce::String::fromUTF8 (failure.subject.data(), (int) std::min<size_t> (failure.subject.size(), 80));
    switch (failure.kind)
    {
        case nam::LoadFailureKind::unreadable:          return Report::of (loadTexts::captureUnreadable);
        case nam::LoadFailureKind::notJson:             return Report::of (loadTexts::captureNotJson);
        case nam::LoadFailureKind::missingKey:          return Report::of (loadTexts::captureMissingKey, subject);
        case nam::LoadFailureKind::wrongType:           return Report::of (loadTexts::captureWrongType);
        case nam::LoadFailureKind::unknownArchitecture: return Report::of (loadTexts::captureArchitecture, subject);
        case nam::LoadFailureKind::unsupportedVersion:  return Report::of (loadTexts::captureVersion, subject);
        case nam::LoadFailureKind::tooLarge:            return Report::of (loadTexts::captureTooLarge, file.getFileName());
        case nam::LoadFailureKind::other:               break;
    }
    return Report::of (loadTexts::captureContent);
}

/** An impulse response read by the program's own bounded reader, as the engine's linear model takes it: within the
    limits of the response block's files, whose messages it shares, and the engine's longest receptive field. */
std::variant<nam::dspData, Report> readImpulseResponse (const juce::File& file)
{
    auto limits = bounded::blockResponseLimits;
    limits.maxFrames = nam::limits::MAX_RECEPTIVE_FIELD;
    auto response = bounded::readResponse (file, limits, nam::StopQuestion::inForce());
    if (response.refusal != bounded::ResponseRefusal::none)
        return responseRefusalReport (response.refusal, file);
    const int frames = response.samples.getNumSamples();
    std::vector<float> samples;
    samples.reserve ((size_t) frames * (size_t) response.channels);
    for (int ch = 0; ch < response.channels; ++ch)
        samples.insert (samples.end(), response.samples.getReadPointer (ch), response.samples.getReadPointer (ch) + frames);
    response.samples.setSize (0, 0);
    return nam::impulse_response_data (std::move (samples), response.channels, response.sampleRate);
}

bool isImpulseResponse (const juce::File& file)
{
    return file.hasFileExtension ("wav");
}

/** Reads the capture file; on failure what the player is told, the engine's exact message going to the log. */
std::optional<Report> readCapture (const juce::File& file, std::unique_ptr<nam::DSP>& model)
{
    try
    {
        nam::DspLoadOptions options;
        options.prewarm_on_reset = false;
        if (! isImpulseResponse (file))
        {
            model = nam::get_dsp (std::filesystem::path (file.getFullPathName().toStdString()), options);
            return std::nullopt;
        }
        auto response = readImpulseResponse (file);
        if (auto* refusal = std::get_if<Report> (&response))
            return *refusal;
        model = nam::get_dsp (std::get<nam::dspData> (response), options);
        return std::nullopt;
    }
    catch (const nam::LoadStopped&)
    {
        // Nobody waits for this capture any more; the loader tells nobody either.
        return Report::of (loadTexts::captureContent);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Capture not loaded: " + file.getFullPathName() + ": " + juce::String::fromUTF8 (e.what()));
        return describeLoadFailure (nam::classify_load_failure (e), file);
    }
    catch (...)
    {
        return Report::of (loadTexts::captureContent);
    }
}

/**
    The calibration a real capture can have. Loudness: what a trainer measured of the capture's output for its
    standard input, in dB of full scale; the quietest clean captures measure around -30 dB and the loudest
    fuzzes near 0, and a digital output cannot hold a standard signal much above full scale. Normalising moves
    the output by -18 dB minus the loudness, so within these bounds by at most +22 and -24 dB. Levels: the
    interface's analogue level at full scale when the capture was made, in dBu; interfaces range from consumer
    inputs near -10 dBu to studio converters near +24, the range the block's own interface setting offers.
*/
constexpr double quietestLoudness = -40.0, loudestLoudness = 6.0;
constexpr double lowestLevelDbu = -10.0, highestLevelDbu = 30.0;

bool realCalibration (const nam::DSP& model)
{
    const auto within = [] (bool given, double value, double low, double high) {
        return ! given || (value >= low && value <= high);
    };
    return within (model.HasLoudness(), model.HasLoudness() ? model.GetLoudness() : 0.0, quietestLoudness, loudestLoudness)
           && within (model.HasInputLevel(), model.GetInputLevel(), lowestLevelDbu, highestLevelDbu)
           && within (model.HasOutputLevel(), model.GetOutputLevel(), lowestLevelDbu, highestLevelDbu);
}
} // namespace

NamAmpBlock::NamAmpBlock (const BlockType& blockType) : Block (blockType)
{
    // Sized for the holder's own starting block, so that a buffer arriving before prepare still runs.
    mono.setSize (1, holder.maxBlock());
}

NamAmpBlock::~NamAmpBlock() = default;

void NamAmpBlock::prepare (double sampleRate, int maxBlockSize)
{
    mono.setSize (1, std::max (1, maxBlockSize), false, false, true);

    // A rebuild under way is for the format this prepare replaces: it stops and lets go of the lock.
    holder.announceFormatChange();
    auto loading = holder.loading();
    loading.prepare (sampleRate, maxBlockSize);
    // A reason left by an earlier preparation means that it dropped the engine, and the file must be read again.
    const bool captureDropped = ! preparationError().isEmpty() && getLoadedFile() != juce::File();
    rebuildDue.store (loading.hasStaleEngine() || captureDropped);
}

bool NamAmpBlock::preparationLeft() const
{
    return rebuildDue.load();
}

Report NamAmpBlock::finishPreparation()
{
    auto loading = holder.loading();
    if (! rebuildDue.load())
        return {};
    Report error;
    if (loading.hasStaleEngine())
    {
        if (const auto failure = loading.rebuildStale())
            error = Report::of (loadTexts::captureNotPrepared, *failure);
        else if (loading.hasStaleEngine())
            return {}; // stopped: a newer prepare, or nobody, wants this rebuild
    }
    else if (const auto file = getLoadedFile(); file != juce::File())
    {
        if (error = loadCapture (loading, file); ! error.isEmpty())
            returnFreedMemory();
    }
    // A capture that cannot play at this rate or size stays the block's capture: audio passes through meanwhile,
    // the preset still names it, the reason shows beside its name, and a later prepare that can play it loads it.
    setPreparationError (error);
    rebuildDue.store (false);
    return error;
}

Report NamAmpBlock::fileProblem() const
{
    if (holder.isSilenced())
        return Report::of (loadTexts::captureNotFinite);
    if (holder.isTooLoud())
        return Report::of (loadTexts::captureTooLoud);
    if (holder.isUncalibrated())
        return Report::of (loadTexts::captureCalibration);
    if (auto error = preparationError(); ! error.isEmpty())
        return error;
    return Block::fileProblem();
}

Report NamAmpBlock::preparationError() const
{
    const juce::SpinLock::ScopedLockType lock (preparationLock);
    return preparationFailure;
}

void NamAmpBlock::setPreparationError (const Report& report)
{
    const juce::SpinLock::ScopedLockType lock (preparationLock);
    preparationFailure = report;
}

void NamAmpBlock::reset()
{
    holder.snapGains();
}

void NamAmpBlock::process (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&)
{
    holder.setSettings (settings());

    float* scratch = mono.getWritePointer (0);
    if (numSamples <= 0)
    {
        holder.process (scratch, 0);
        return;
    }

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const int scratchSize = mono.getNumSamples();
    for (int start = 0; start < numSamples; start += scratchSize)
    {
        const int count = std::min (numSamples - start, scratchSize);
        for (int i = 0; i < count; ++i)
            scratch[i] = right != nullptr ? (left[start + i] + right[start + i]) * 0.5f : left[start + i];
        holder.process (scratch, count);
        std::copy (scratch, scratch + count, left + start);
        if (right != nullptr)
            std::copy (scratch, scratch + count, right + start);
    }
}

CaptureEngineHolder::Settings NamAmpBlock::settings() const
{
    return { value (captureParam::in), value (captureParam::level), value (captureParam::calibrate) > 0.5f,
             value (captureParam::interfaceDbu), value (captureParam::normalise) > 0.5f };
}

int NamAmpBlock::latencySamples() const
{
    return holder.latency();
}

Report NamAmpBlock::loadFile (const juce::File& file)
{
    // Path, label and kind are stored inside the loader lock, together with the engine they describe,
    // so overlapping loads cannot leave one file's name on another file's sound.
    auto loading = holder.loading();
    Report error, news;
    // Whatever a file makes the engine throw, a failed allocation included, becomes this load's message.
    try
    {
        error = loadCapture (loading, file, &news);
    }
    catch (...)
    {
        error = Report::of (loadTexts::captureContent).after (loadTexts::captureNotLoaded);
    }
    if (! error.isEmpty())
    {
        returnFreedMemory();
        return error;
    }
    setLoadedFile (file);
    setPreparationError ({});
    probedKind.store ((int) namKindFromFile (file), std::memory_order_relaxed);
    return news;
}

Report NamAmpBlock::loadCapture (CaptureEngineHolder::Loading& loading, const juce::File& file, Report* news)
{
    std::unique_ptr<nam::DSP> model;
    if (const auto failure = readCapture (file, model))
        return failure->after (loadTexts::captureNotLoaded);
    if (model == nullptr)
        return Report::of (loadTexts::captureInvalid);
    if (model->GetInputChannelCount() != 1 || model->GetOutputChannelCount() != 1)
        return Report::of (loadTexts::captureNotMono);

    CaptureEngineHolder::ModelInfo info;
    info.name = file.getFileNameWithoutExtension();
    // Nearly every capture in circulation gives no rate: played unconverted at the host rate, its level and its
    // harmonics would change with the host rate.
    const double statedRate = model->GetExpectedSampleRate();
    info.expectedSampleRate = statedRate > 0.0 ? statedRate : unstatedCaptureRate;
    // A calibration no real capture has would move the output by hundreds of decibels: the capture plays at its
    // own level instead, and the player is told. So it does when its values together, under the block's settings,
    // would move it further than any real capture needs.
    const bool calibrated = realCalibration (*model);
    info.hasInputLevel = calibrated && model->HasInputLevel();
    info.inputLevel = info.hasInputLevel ? model->GetInputLevel() : 0.0;
    info.hasLoudness = calibrated && model->HasLoudness();
    info.loudness = info.hasLoudness ? model->GetLoudness() : 0.0;
    if ((! calibrated || ! CaptureEngineHolder::calibrationWithinBound (settings(), info)) && news != nullptr)
        *news = Report::of (loadTexts::captureCalibration);

    std::unique_ptr<CaptureEngineHolder::Engine> engine;
    std::optional<captureGain::Verdict> verdict;
    if (const auto failure = engineFailure ([&] {
            // A capture that can run smaller always plays at its full size here; choosing a size builds it.
            if (auto* slimmable = dynamic_cast<nam::SlimmableModel*> (model.get()))
                slimmable->SetSlimmableSize (1.0);
            // Judged as it would play now: its calibration under the block's settings, when that stays in bound.
            const auto given = settings();
            const bool calibrated = CaptureEngineHolder::calibrationWithinBound (given, info);
            verdict = captureGain::judge (*model, info.expectedSampleRate, holder.maxBlock(),
                                          calibrated ? CaptureEngineHolder::inputCalibrationDb (given, info) : 0.0,
                                          calibrated ? CaptureEngineHolder::outputCalibrationDb (given, info) : 0.0);
            // It stays the block's capture, silent and saying why, as one whose numbers overflow does.
            info.tooLoud = verdict.has_value() && verdict->tooLoud;
            engine = loading.buildEngine (std::move (model), info);
        }))
        return Report::of (loadTexts::captureNotPrepared, *failure);
    if (info.tooLoud)
    {
        juce::Logger::writeToLog ("Capture silenced for its gain: " + file.getFullPathName() + ": AC " + juce::String (verdict->gainDb, 1)
                                  + " dB, DC " + juce::String (verdict->dcDb, 1) + " dB over its input");
        if (news != nullptr)
            *news = Report::of (loadTexts::captureTooLoud);
    }
    // This capture replaces the one set aside for a rebuild: its own engine is built for the format that plays.
    loading.dropStaleEngine();
    loading.exchangeEngine (std::move (engine));
    loading.unsilence();
    return {};
}

int NamAmpBlock::iconVariant() const
{
    const auto chosen = juce::jlimit (0, (int) NamKind::pedal, (int) std::lround (value (captureParam::captureType)));
    return chosen > 0 ? chosen : probedKind.load (std::memory_order_relaxed);
}

void NamAmpBlock::clearFile()
{
    // A rebuild under way is for the capture being cleared.
    holder.announceFormatChange();
    auto loading = holder.loading();
    loading.dropStaleEngine();
    rebuildDue.store (false);
    loading.exchangeEngine (nullptr);
    loading.unsilence();
    setPreparationError ({});
}
} // namespace rig
