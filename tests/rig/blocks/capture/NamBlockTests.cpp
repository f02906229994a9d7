#include "tests/support/TonePhasor.h"

#include "nam/get_dsp.h"
#include "nam/stop_question.h"
#include "rig/blocks/capture/CaptureParams.h"
#include "rig/blocks/capture/NamAmpBlock.h"
#include "rig/blocks/capture/engine/CaptureGain.h"
#include "rig/dsp/Lcg.h"
#include "rig/model/LoadTexts.h"
#include "tests/rig/blocks/capture/CaptureEngineHolderProbe.h"
#include "tests/rig/blocks/capture/FakeCapture.h"
#include "tests/rig/blocks/capture/NamAmpBlockProbe.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FadeLengths.h"
#include "tests/support/LargestStep.h"
#include "tests/support/TempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace
{
using capture_test::dbGain;
using capture_test::FakeCapture;
using capture_test::namType;
using capture_test::NamAmpBlockTest;
using capture_test::phasorAt;
using capture_test::SlimmableFakeCapture;

rig::CaptureEngineHolder::ModelInfo infoWithRate (double rate)
{
    rig::CaptureEngineHolder::ModelInfo info;
    info.name = "fake";
    info.expectedSampleRate = rate;
    return info;
}

// Installs a fresh identity model in the holder, as a load would.
FakeCapture* install (rig::CaptureEngineHolder& holder, rig::CaptureEngineHolder::ModelInfo info, double hostRate, int maxBlock)
{
    auto model = std::make_unique<FakeCapture> (1, 1, info.expectedSampleRate);
    auto* raw = model.get();
    holder.loading().exchangeEngine (rig::CaptureEngineHolder::buildEngine (std::move (model), info, hostRate, maxBlock));
    return raw;
}

std::vector<float> constant (int length, float value)
{
    return std::vector<float> ((size_t) length, value);
}

// Where a unit impulse comes out of `process`, fed 50 ms of signal in blocks of at most `maxBlock`: the delay
// a holder hears, found from the sound itself.
int impulseArrival (const std::function<void (float*, int)>& process, double rate, int maxBlock)
{
    auto signal = constant ((int) std::ceil (rate * 0.05), 0.0f);
    signal[0] = 1.0f;
    for (size_t start = 0; start < signal.size(); start += (size_t) maxBlock)
        process (signal.data() + start, (int) std::min (signal.size() - start, (size_t) maxBlock));
    const auto loudest = std::max_element (signal.begin(), signal.end(),
                                           [] (float a, float b) { return std::abs (a) < std::abs (b); });
    return (int) std::distance (signal.begin(), loudest);
}

// The same through a whole capture block, both channels carrying the impulse.
int impulseArrival (rig::NamAmpBlock& block, double rate, int maxBlock)
{
    juce::AudioBuffer<float> buffer (2, maxBlock);
    return impulseArrival (
        [&] (float* samples, int count) {
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, samples, count);
            block.process (buffer, count, {});
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + count, samples);
        },
        rate, maxBlock);
}
} // namespace

//==============================================================================
TEST (CaptureEngineHolder, ResamplesOnlyWhenTheModelRateDiffersFromTheHost)
{
    struct Case
    {
        const char* name;
        double modelRate, hostRate;
        bool resampled;
        double expectedResetRate;
        int expectedMaxBuffer;
    };
    const Case cases[] = {
        { "44.1 kHz model on a 48 kHz host", 44100.0, 48000.0, true, 44100.0, 236 + 32 },
        { "48 kHz model on a 44.1 kHz host", 48000.0, 44100.0, true, 48000.0, 279 + 32 },
        { "model at the host rate", 44100.0, 44100.0, false, 44100.0, 256 },
        { "less than 0.5 Hz away", 48000.4, 48000.0, false, 48000.0, 256 },
        { "1 Hz away", 48001.0, 48000.0, true, 48001.0, 257 + 32 },
        { "model without a rate", -1.0, 96000.0, false, 96000.0, 256 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::CaptureEngineHolder holder;
        auto model = std::make_unique<FakeCapture> (1, 1, c.modelRate);
        const auto* raw = model.get();
        const auto engine = rig::CaptureEngineHolder::buildEngine (std::move (model), infoWithRate (c.modelRate), c.hostRate, 256);
        EXPECT_EQ (engine->isResampled(), c.resampled);
        EXPECT_EQ (raw->resetRate, c.expectedResetRate);
        EXPECT_EQ (raw->GetMaxBufferSize(), c.expectedMaxBuffer);
        EXPECT_EQ (engine->largestBlock(), 256);
        EXPECT_EQ (engine->latency() > 0, c.resampled);
        EXPECT_EQ (engine->latency(), impulseArrival ([&] (float* x, int n) { engine->run (x, n); }, c.hostRate, 256))
            << "the model is the identity: the delay is the resampler's";
    }
}

TEST (CaptureEngineHolder, ModelThatRunsAtAnyRateIsNotResampled)
{
    struct AnyRate : FakeCapture
    {
        using FakeCapture::FakeCapture;
        bool SupportsArbitrarySampleRate() override { return true; }
    };
    rig::CaptureEngineHolder holder;
    const auto engine = rig::CaptureEngineHolder::buildEngine (std::make_unique<AnyRate> (1, 1, 44100.0), infoWithRate (44100.0), 48000.0, 128);
    EXPECT_FALSE (engine->isResampled());
    EXPECT_EQ (engine->latency(), 0);
}

TEST (CaptureEngineHolder, CalibratesAndNormalisesTheGains)
{
    struct Case
    {
        const char* name;
        rig::CaptureEngineHolder::Settings settings;
        std::optional<double> inputLevel, loudness;
        double expectedDb;
    };
    const Case cases[] = {
        { "interface 12 dBu, capture made at 18 dBu", { 0, 0, true, 12, false }, 18.0, {}, -6.0 },
        { "calibration off", { 0, 0, false, 12, false }, 18.0, {}, 0.0 },
        { "capture without an input level", { 3, 0, true, 12, false }, {}, {}, 3.0 },
        { "loudness -10 dB normalised", { 0, 0, false, 12, true }, {}, -10.0, -8.0 },
        { "normalisation off", { 0, 2, false, 12, false }, {}, -10.0, 2.0 },
        { "capture without a loudness", { 0, -4, false, 12, true }, {}, {}, -4.0 },
        { "both at once", { 1, 2, true, 20, true }, 18.0, -20.0, 1 + 2 + 2 + 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::CaptureEngineHolder holder; // not prepared: ramps jump straight to their targets
        auto info = infoWithRate (48000.0);
        info.hasInputLevel = c.inputLevel.has_value();
        info.inputLevel = c.inputLevel.value_or (0.0);
        info.hasLoudness = c.loudness.has_value();
        info.loudness = c.loudness.value_or (0.0);
        install (holder, info, 48000.0, 512);
        holder.setSettings (c.settings);

        auto samples = constant (64, 0.5f);
        holder.process (samples.data(), 64);
        EXPECT_NEAR (samples[63], 0.5 * dbGain (c.expectedDb), 1e-6);
    }
}

// A capture that sends samples louder than +120 dBFS counts as broken and is silenced until another takes over; a
// capture at the most gain the block and calibration give together (+72 dB) on a full-scale input is not, and the
// block's output stays within +24 dBFS either way.
TEST (CaptureEngineHolder, SilencesOnlyWhatNoGainOfARealCaptureReaches)
{
    struct Case
    {
        const char* name;
        float modelGain;
        rig::CaptureEngineHolder::Settings settings;
        bool silenced;
    };
    const Case cases[] = {
        { "a capture sending 1e7", 1.0e7f, {}, true },
        { "a capture sending 1e30", 1.0e30f, {}, true },
        { "at float's edge", 3.0e38f, {}, true },
        { "a unity capture at +72 dB: +24 in, +24 calibration, +24 level", 1.0f, { 24.0f, 24.0f, true, 12.0f, false }, false },
        { "the standard capture at +72 dB", 0.0f, { 24.0f, 24.0f, true, 12.0f, false }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::CaptureEngineHolder holder;
        auto info = infoWithRate (48000.0);
        info.hasInputLevel = true;
        info.inputLevel = -12.0; // +24 dB at the interface's +12 dBu
        const bool real = c.modelGain == 0.0f;
        if (real)
            holder.loading().exchangeEngine (rig::CaptureEngineHolder::buildEngine (
                nam::get_dsp (std::filesystem::path (TARVOLEN_TESTDATA "/nam/standard-a.nam")), info, 48000.0, 512));
        else
            install (holder, info, 48000.0, 512)->gain = c.modelGain;
        holder.setSettings (c.settings);
        auto samples = constant (512, 1.0f);
        holder.process (samples.data(), 512);
        EXPECT_EQ (holder.isSilenced(), c.silenced);
        float loudest = 0.0f;
        for (const float v : samples)
            loudest = std::max (loudest, std::abs (v));
        EXPECT_LE (loudest, rig::CaptureEngineHolder::loudestOutput);
        if (c.silenced)
            EXPECT_EQ (samples[511], 0.0f);
        else
            EXPECT_GT (loudest, real ? 1.0f : rig::CaptureEngineHolder::loudestOutput - 1e-3f) << "it plays, loud";
    }
}

TEST (CaptureEngineHolder, LevelAtOrBelowMinus120DbIsExactSilence)
{
    for (const float db : { -120.0f, -130.0f })
    {
        rig::CaptureEngineHolder holder;
        install (holder, infoWithRate (48000.0), 48000.0, 512);
        holder.setSettings ({ 0.0f, db });
        auto samples = constant (32, 0.5f);
        holder.process (samples.data(), 32);
        EXPECT_EQ (samples[0], 0.0f);
        EXPECT_EQ (samples[31], 0.0f);
    }
}

TEST (CaptureEngineHolder, GainChangeRampsOver30MsByAConstantFactor)
{
    rig::CaptureEngineHolder holder;
    holder.loading().prepare (48000.0, 2048);
    install (holder, infoWithRate (48000.0), 48000.0, 2048);
    auto settle = constant (16, 1.0f);
    holder.process (settle.data(), 16);

    holder.setSettings ({ -12.0f });
    auto samples = constant (2000, 1.0f);
    holder.process (samples.data(), 2000);

    const float target = (float) dbGain (-12.0);
    EXPECT_NE (samples[1438], target);
    EXPECT_NEAR (samples[1439], target, 1e-6f) << "1440 samples at 48 kHz";
    EXPECT_EQ (samples[1999], target);
    const double factor = (double) samples[1] / samples[0];
    for (const int i : { 100, 700, 1400 })
        EXPECT_NEAR ((double) samples[(size_t) i + 1] / samples[(size_t) i], factor, 1e-5);
    EXPECT_NEAR (std::pow (factor, 1440.0), target, 1e-3);
}

TEST (CaptureEngineHolder, RampToAndFromSilenceStaysFinite)
{
    // A pure multiplicative ramp would take log(0) here and leave NaN in the gain for good.
    rig::CaptureEngineHolder holder;
    holder.loading().prepare (48000.0, 512);
    install (holder, infoWithRate (48000.0), 48000.0, 512);
    std::vector<float> out;
    const auto run = [&] (float outputDb, int length) {
        holder.setSettings ({ 0.0f, outputDb });
        auto samples = constant (length, 1.0f);
        holder.process (samples.data(), length);
        out.insert (out.end(), samples.begin(), samples.end());
    };
    run (0.0f, 100);
    run (-120.0f, 2000);
    EXPECT_EQ (out.back(), 0.0f) << "exact silence once the fade is over";
    run (0.0f, 2000);
    run (-200.0f, 100); // jump to silence in the middle of nothing
    run (6.0f, 2000);

    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return std::isfinite (v); }));
    EXPECT_GT (out[100 + 1000], 0.0f) << "fading, not cut";
    EXPECT_NEAR (out[100 + 2000 + 1999], 1.0f, 1e-5f);
    EXPECT_NEAR (out.back(), dbGain (6.0), 1e-5);
}

TEST (CaptureEngineHolder, CutsLongBuffersIntoChunksOfTheMaximumBlock)
{
    rig::CaptureEngineHolder holder;
    holder.loading().prepare (48000.0, 256);
    auto* model = install (holder, infoWithRate (48000.0), 48000.0, 256);
    std::vector<int> blockSizes;
    model->blockSizes = &blockSizes;

    auto samples = constant (1000, 0.25f);
    holder.process (samples.data(), 1000);
    EXPECT_EQ (blockSizes, (std::vector<int> { 256, 256, 256, 232 }));
    EXPECT_EQ (samples[999], 0.25f);
}

TEST (CaptureEngineHolder, PassesAudioUntouchedWithoutEngineAndTakesAnEngineOnceTheHandOverIsFree)
{
    rig::CaptureEngineHolder holder;
    holder.setSettings ({ -6.0f });
    auto samples = constant (64, 0.5f);
    holder.process (samples.data(), 64);
    EXPECT_EQ (samples[10], 0.5f) << "no engine";

    install (holder, infoWithRate (48000.0), 48000.0, 512);
    {
        const rig::CaptureEngineHolderProbe::HandOverBusy loaderSwapping { holder };
        holder.process (samples.data(), 64);
    }
    EXPECT_EQ (samples[10], 0.5f) << "hand-over busy: what played goes on";
    samples = constant (2000, 0.5f);
    holder.process (samples.data(), 2000);
    EXPECT_NEAR (samples[1999], 0.5 * dbGain (-6.0), 1e-6) << "taken over from the next buffer";
}

// Captures handed over one after the other, faster than the fade: the sound that plays fades out over 10 ms from
// the first hand-over, the captures between are never heard above the newest, and the newest plays whole within two
// more fades.
TEST (CaptureEngineHolder, AnEngineHandedOverDuringAFadeTakesOverAfterIt)
{
    const auto withLoudness = [] (double loudness) {
        auto info = infoWithRate (48000.0);
        info.hasLoudness = true;
        info.loudness = loudness;
        return info;
    };
    rig::CaptureEngineHolder holder;
    holder.loading().prepare (48000.0, 64);
    install (holder, withLoudness (-18.0), 48000.0, 64);
    auto samples = constant (64, 0.5f);
    holder.process (samples.data(), 64);
    EXPECT_NEAR (samples[63], 0.5, 1e-6) << "nothing heard before it: at once";

    std::vector<float> out;
    for (int buffer = 0; buffer < 104; ++buffer)
    {
        if (buffer < 4)
            install (holder, withLoudness (std::array { -24.0, -12.0, -30.0, -6.0 }[(size_t) buffer]), 48000.0, 64);
        samples = constant (64, 0.5f);
        holder.process (samples.data(), 64);
        out.insert (out.end(), samples.begin(), samples.end());
    }
    const double newest = 0.5 * dbGain (-12.0); // normalised from -6 dB
    const auto silent = (size_t) std::distance (out.begin(), std::find (out.begin(), out.end(), 0.0f));
    EXPECT_NEAR ((double) silent, 480.0, 1.0) << "the silent sample, 10 ms after the first hand-over";
    EXPECT_NEAR (out[240], 0.25, 0.005) << "half way down";
    ASSERT_LT (silent + 960, out.size());
    EXPECT_LE (*std::max_element (out.begin() + (long) silent, out.end()), newest + 1e-6) << "a capture between heard";
    EXPECT_NEAR (out[silent + 960], newest, 1e-6) << "the newest capture";
    EXPECT_NEAR (out.back(), newest, 1e-6) << "the newest capture";
}

TEST (CaptureEngineHolder, ResampledProcessingAllocatesNothing)
{
    rig::CaptureEngineHolder holder;
    holder.loading().prepare (48000.0, 256);
    install (holder, infoWithRate (44100.0), 48000.0, 256);
    auto samples = constant (1000, 0.1f);

    const testing_support::ScopedAllocationCounter counter;
    for (int block = 0; block < 20; ++block)
    {
        holder.setSettings ({ (float) (block % 3) });
        holder.process (samples.data(), 1000 - block);
    }
    EXPECT_EQ (counter.count(), 0u);
}

//==============================================================================

TEST_F (NamAmpBlockTest, WithoutCapturePassesTheMonoSumWhateverTheGains)
{
    struct Case
    {
        const char* name;
        int preparedBlock; // 0: never prepared
        int length;
    };
    for (const auto c : { Case { "prepared", 128, 100 }, Case { "before prepare, longer than any block yet", 0, 1000 } })
    {
        SCOPED_TRACE (c.name);
        rig::NamAmpBlock block (namType());
        if (c.preparedBlock > 0)
            block.prepare (48000.0, c.preparedBlock);
        block.setLiveValue (rig::captureParam::in, 12.0f);
        block.setLiveValue (rig::captureParam::level, -24.0f);

        juce::AudioBuffer<float> buffer (2, c.length);
        for (int i = 0; i < c.length; ++i)
        {
            buffer.setSample (0, i, std::sin (0.1f * (float) i));
            buffer.setSample (1, i, 0.3f - 0.01f * (float) i);
        }
        juce::AudioBuffer<float> input (buffer);
        block.process (buffer, c.length, {});
        for (int i = 0; i < c.length; ++i)
        {
            const float sum = (input.getSample (0, i) + input.getSample (1, i)) * 0.5f;
            ASSERT_EQ (buffer.getSample (0, i), sum) << i;
            ASSERT_EQ (buffer.getSample (1, i), sum) << i;
        }
        EXPECT_EQ (block.latencySamples(), 0);
    }
}

TEST_F (NamAmpBlockTest, FailedLoadsReportTheirCauseAndKeepThePreviousCapture)
{
    rig::NamAmpBlock block (namType());
    block.prepare (48000.0, 256);
    const auto good = writeCapture ("good.nam", "{}", R"({"loudness": -10.0, "gear_type": "amp_cab"})");
    ASSERT_EQ (block.loadFile (good).portuguese(), "");
    EXPECT_NEAR (play (block, 0.5f, 0.5f), 0.5 * dbGain (-8.0), 1e-6);

    // Sparse: its size is what counts.
    const auto huge = writeFile ("huge.nam", "{");
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), (std::uintmax_t { 64 } << 20) + 1);

    struct Case
    {
        const char* name;
        juce::File file;
        juce::String expected;
    };
    const Case cases[] = {
        // The holder reads what is wrong with the file, never the JSON library's codes.
        { "file larger than any capture", huge, "Nao foi possivel carregar a captura: Arquivo de captura grande demais (maximo 64 MB): huge.nam" },
        { "missing file", folder.getChildFile ("absent.nam"), "Nao foi possivel carregar a captura: Nao foi possivel ler o arquivo." },
        { "not a model", writeCapture ("broken.nam", "{", "{}"), "Nao foi possivel carregar a captura: O arquivo nao e um JSON valido." },
        { "missing key", writeFile ("layers.nam", R"({"version": "0.5.0", "architecture": "WaveNet", "config": {}, "weights": []})"),
          "Nao foi possivel carregar a captura: Falta no arquivo o campo: layers" },
        { "unknown architecture", writeFile ("arch.nam", R"({"version": "0.5.0", "architecture": "Nonesuch", "config": {}, "weights": []})"),
          "Nao foi possivel carregar a captura: Arquitetura de modelo nao suportada: Nonesuch" },
        { "unsupported version", writeFile ("version.nam", R"({"version": "9.1.0", "architecture": "Linear", "config": {}, "weights": []})"),
          "Nao foi possivel carregar a captura: Versao do formato nao suportada: 9.1.0" },
        { "two inputs", writeCapture ("stereo-in.nam", R"({"inputs": 2})", "{}"),
          "Esta captura nao e mono (entrada/saida). Formato nao suportado." },
        { "two outputs", writeCapture ("stereo-out.nam", R"({"outputs": 2})", "{}"),
          "Esta captura nao e mono (entrada/saida). Formato nao suportado." },
        { "model that cannot be prepared", writeCapture ("stuck.nam", R"({"failResetFrom": 0})", R"({"gear_type": "pedal"})"),
          "Falha ao preparar a captura: no room for the model" },
        { "model that throws what is no exception", writeCapture ("odd.nam", R"({"failResetFrom": 0, "failWithoutException": true})", "{}"),
          "Falha ao preparar a captura: unknown error" },
        { "slimmable model that cannot take its full size", writeCapture ("slim.nam", R"({"slimmable": true, "failResize": true})", "{}"),
          "Falha ao preparar a captura: cannot build that size" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (block.loadFile (c.file).portuguese(), c.expected);
        EXPECT_NEAR (play (block, 0.5f, 0.5f), 0.5 * dbGain (-8.0), 1e-6) << "the previous capture plays on";
        EXPECT_EQ (block.getLoadedFile(), good);
        EXPECT_EQ (block.iconVariant(), 2);
    }
}

TEST_F (NamAmpBlockTest, ReportsTheResamplerDelayAsLatency)
{
    rig::NamAmpBlock block (namType());
    block.prepare (48000.0, 128);
    const auto capture = writeCapture ("rated.nam", "{}", "{}", R"(, "sample_rate": 48000)");
    ASSERT_EQ (block.loadFile (capture).portuguese(), "");
    EXPECT_EQ (block.latencySamples(), 0) << "at the model's own rate";

    block.prepare (44100.0, 128);
    EXPECT_EQ (block.latencySamples(), 0) << "silent until the capture is built for the new rate";
    ASSERT_EQ (block.finishPreparation().portuguese(), "");
    EXPECT_GT (block.latencySamples(), 0);
    EXPECT_EQ (block.latencySamples(), impulseArrival (block, 44100.0, 128)) << "the capture itself is the identity";

    block.clearFile();
    EXPECT_EQ (block.latencySamples(), 0);
    EXPECT_EQ (play (block, 0.2f, 0.6f), 0.4f) << "mono sum after clearing";
    EXPECT_EQ (block.getFileLabel(), "rated") << "the label still shows the last file";
}

TEST_F (NamAmpBlockTest, ACaptureThatCannotBePreparedAgainStaysTheBlocksAndComesBackWhenItCan)
{
    rig::NamAmpBlock block (namType());
    block.prepare (48000.0, 128);
    const auto capture = writeCapture ("picky.nam", R"({"failResetFromBlock": 1024})", R"({"loudness": -10.0, "gear_type": "amp"})");
    ASSERT_EQ (block.loadFile (capture).portuguese(), "");
    ASSERT_NEAR (play (block, 0.5f, 0.5f), 0.5 * dbGain (-8.0), 1e-6);
    const int kind = block.iconVariant();

    block.prepare (48000.0, 2048);
    EXPECT_EQ (block.finishPreparation().portuguese(), "Falha ao preparar a captura: no room for the model");
    EXPECT_EQ (rig::NamAmpBlockProbe { block }.preparationError().portuguese(), "Falha ao preparar a captura: no room for the model");
    EXPECT_EQ (block.fileProblem().portuguese(), rig::NamAmpBlockProbe { block }.preparationError().portuguese()) << "shown where the block's file shows";
    EXPECT_EQ (play (block, 0.2f, 0.6f), 0.4f) << "the mono sum, no gain";
    EXPECT_EQ (block.latencySamples(), 0);
    EXPECT_EQ (block.getLoadedFile(), capture) << "still the block's capture, and the preset's";
    EXPECT_EQ (block.getSavedFile(), capture);
    EXPECT_EQ (block.iconVariant(), kind);

    // Failing again keeps it; a size the capture can take brings it back without the holder loading it.
    block.prepare (44100.0, 4096);
    block.finishPreparation();
    EXPECT_EQ (block.getLoadedFile(), capture);
    EXPECT_TRUE (rig::NamAmpBlockProbe { block }.preparationError().portuguese().isNotEmpty());
    block.prepare (48000.0, 128);
    EXPECT_EQ (block.finishPreparation().portuguese(), "");
    EXPECT_EQ (rig::NamAmpBlockProbe { block }.preparationError().portuguese(), "");
    EXPECT_EQ (block.fileProblem().portuguese(), "");
    EXPECT_NEAR (play (block, 0.5f, 0.5f), 0.5 * dbGain (-8.0), 1e-6);

    // A file gone from the disk meanwhile: the reason changes to that, and the block still names it.
    block.prepare (48000.0, 2048);
    block.finishPreparation();
    capture.deleteFile();
    block.prepare (48000.0, 128);
    block.finishPreparation();
    EXPECT_TRUE (rig::NamAmpBlockProbe { block }.preparationError().portuguese().startsWith ("Nao foi possivel carregar a captura: ")) << rig::NamAmpBlockProbe { block }.preparationError().portuguese();
    EXPECT_EQ (block.getLoadedFile(), capture);
}

// A linear capture whose response is a ten-sample delay at 48 kHz takes twenty samples on a 96 kHz host: one that
// gives its rate stretches its response itself; one that gives none is a capture trained at 48 kHz, the format's
// convention, and reaches that rate through the resampler, whose delay it reports. At 48 kHz both play as they are.
TEST_F (NamAmpBlockTest, CaptureWithoutARatePlaysAsMadeAt48k)
{
    struct Case
    {
        const char* name;
        const char* rateKey;
        bool resampled;
    };
    const Case cases[] = {
        { "made at 48 kHz", R"("sample_rate": 48000, )", false },
        { "no rate", "", true },
        // The engine reads a rate of 0 as "not given" (-1).
        { "rate 0: not given", R"("sample_rate": 0, )", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::NamAmpBlock block (namType());
        block.prepare (96000.0, 64);
        const auto file = folder.getChildFile ("delay.nam");
        file.replaceWithText (juce::String (R"({"version": "0.5.4", )") + c.rateKey
                              + R"("architecture": "Linear", "config": {"receptive_field": 11, "bias": false},)"
                              + R"( "weights": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1]})");
        ASSERT_EQ (block.loadFile (file).portuguese(), "");
        EXPECT_EQ (block.latencySamples() > 0, c.resampled);
        EXPECT_NEAR (impulseArrival (block, 96000.0, 64) - block.latencySamples(), 20, 1);

        block.prepare (48000.0, 64);
        ASSERT_EQ (block.finishPreparation().portuguese(), "");
        EXPECT_EQ (block.latencySamples(), 0);
        EXPECT_EQ (impulseArrival (block, 48000.0, 64), 10);
    }
}

// A sine plays through the block while its capture changes between two buffers: over the whole run, the largest
// step from one sample to the next stays near the sine's own. The capture that inverts the sine makes a switch
// without a fade jump by twice the sine's value, close to its peak where the change falls. The old sound fades out
// over 10 ms and the new one in over as long: a shorter fade adds too little to a 220 Hz tone's own steps to show.
TEST_F (NamAmpBlockTest, ACaptureChangeWhilePlayingFadesInsteadOfStepping)
{
    const auto linearCapture = [this] (const char* name, float gain) {
        return writeFile (name, R"({"version": "0.5.4", "architecture": "Linear", "config": {"receptive_field": 1, "bias": false}, "weights": [)"
                                    + juce::String (gain) + "]}");
    };
    const auto inverting = linearCapture ("inverting.nam", -1.0f);
    const auto plain = linearCapture ("plain.nam", 1.0f);
    struct Case
    {
        const char* name;
        juce::File before, after; // none: the input passes
    };
    const Case cases[] = {
        { "none to a capture", {}, inverting },
        { "a capture to another", inverting, plain },
        { "a capture to none", inverting, {} },
    };

    constexpr double rate = 48000.0, hz = 220.0, amplitude = 0.5;
    constexpr int blockSize = 256, changeAtBuffer = 10, buffers = 40;
    const double toneStep = amplitude * 2.0 * M_PI * hz / rate;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::NamAmpBlock block (namType());
        block.prepare (rate, blockSize);
        if (c.before != juce::File())
        {
            ASSERT_EQ (block.loadFile (c.before).portuguese(), "");
        }

        std::vector<float> in, out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < buffers; ++b)
        {
            if (b == changeAtBuffer)
            {
                if (c.after == juce::File())
                    block.clearFile();
                else
                    ASSERT_EQ (block.loadFile (c.after).portuguese(), "");
            }
            for (int i = 0; i < blockSize; ++i)
            {
                const auto v = (float) (amplitude * std::sin (2.0 * M_PI * hz * (b * blockSize + i) / rate));
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
                in.push_back (v);
            }
            block.process (buffer, blockSize, {});
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }

        const testsupport::LargestStep largest (out);
        EXPECT_LT (largest.size, 1.25 * toneStep) << "at sample " << largest.at << "; the sine's own largest step is " << toneStep;
        const testsupport::FadeLengths fade (in, out, (size_t) (changeAtBuffer * blockSize));
        EXPECT_NEAR (fade.out * 1000.0 / rate, 10.0, 1.0) << "ms of the old sound's fade";
        EXPECT_NEAR (fade.in * 1000.0 / rate, 10.0, 1.0) << "ms of the new sound's fade";
        const float last = out.back();
        const float expected = (c.after == inverting ? -1.0f : 1.0f) * (float) (amplitude * std::sin (2.0 * M_PI * hz * (buffers * blockSize - 1) / rate));
        EXPECT_NEAR (last, expected, 1e-5f) << "the new sound plays whole once the fade is over";
    }
}

TEST_F (NamAmpBlockTest, LoadsAWavImpulseResponseAsALinearCapture)
{
    rig::NamAmpBlock block (namType());
    block.prepare (48000.0, 128);

    const auto impulse = folder.getChildFile ("half.wav");
    {
        juce::AudioBuffer<float> response (1, 64);
        response.clear();
        response.setSample (0, 0, 0.5f);
        std::unique_ptr<juce::OutputStream> stream (impulse.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), 44100.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (response, 0, 64));
    }
    ASSERT_EQ (block.loadFile (impulse).portuguese(), "");
    EXPECT_EQ (block.latencySamples(), 0) << "a linear capture runs at any rate without the resampler";
    EXPECT_NEAR (play (block, 0.4f, 0.4f), 0.2f, 0.01f);

    const auto stereoRoom = juce::File (TARVOLEN_TESTDATA).getChildFile ("ir/room-stereo-48k-24bit.wav");
    EXPECT_EQ (block.loadFile (stereoRoom).portuguese(), "Esta captura nao e mono (entrada/saida). Formato nao suportado.");
    EXPECT_EQ (block.getFileLabel(), "half");
}

TEST_F (NamAmpBlockTest, SlimmableCaptureLoadsAtFullSize)
{
    rig::NamAmpBlock block (namType());
    block.prepare (48000.0, 64);
    SlimmableFakeCapture::size = 0.25;
    ASSERT_EQ (block.loadFile (writeCapture ("slim.nam", R"({"slimmable": true})", "{}")).portuguese(), "");
    EXPECT_EQ (SlimmableFakeCapture::size, 1.0);
}

TEST_F (NamAmpBlockTest, IconFollowsTheFileUnlessTheUserChoseAKind)
{
    rig::NamAmpBlock block (namType());
    block.prepare (48000.0, 64);
    EXPECT_EQ (block.iconVariant(), 0);
    ASSERT_EQ (block.loadFile (writeCapture ("cab.nam", "{}", R"({"gear_type": "amp_cab"})")).portuguese(), "");
    EXPECT_EQ (block.iconVariant(), 2);
    block.setLiveValue (rig::captureParam::captureType, 3.0f);
    EXPECT_EQ (block.iconVariant(), 3);
    // Past the choice table: held to its last choice.
    block.setLiveValue (rig::captureParam::captureType, 9.0f);
    EXPECT_EQ (block.iconVariant(), 3);
}

TEST_F (NamAmpBlockTest, OverlappingLoadsLeaveLabelKindAndSoundOfTheSameFile)
{
    rig::NamAmpBlock block (namType());
    block.prepare (48000.0, 64);
    const auto amp = writeCapture ("amp.nam", "{}", R"({"gear_type": "amp", "loudness": -18.0})");
    const auto pedal = writeCapture ("pedal.nam", "{}", R"({"gear_type": "pedal", "loudness": -12.0})");

    for (int round = 0; round < 40; ++round)
    {
        std::thread first ([&] { block.loadFile (amp); });
        std::thread second ([&] { block.loadFile (pedal); });
        first.join();
        second.join();

        const bool pedalPlays = std::abs (play (block, 1.0f, 1.0f) - dbGain (-6.0)) < 1e-4;
        SCOPED_TRACE (round);
        ASSERT_EQ (block.getLoadedFile(), pedalPlays ? pedal : amp);
        ASSERT_EQ (block.iconVariant(), pedalPlays ? 3 : 1);
    }
}

//==============================================================================
// Real captures: the shared ones were trained at 48 kHz without saying so.
class RealCaptureTest : public NamAmpBlockTest
{
protected:
    static juce::File sharedCapture() { return juce::File (TARVOLEN_TESTDATA).getChildFile ("nam/standard-a.nam"); }

    // Mono sine through the block in host blocks of `maxBlock`; returns channel 0.
    static std::vector<float> playSine (rig::NamAmpBlock& block, double frequency, float amplitude, double rate,
                                        int length, int maxBlock)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, maxBlock);
        for (int start = 0; start < length; start += maxBlock)
        {
            const int count = std::min (maxBlock, length - start);
            for (int i = 0; i < count; ++i)
            {
                const auto v = amplitude * (float) std::sin (2.0 * M_PI * frequency * (start + i) / rate);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            block.process (buffer, count, {});
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + count);
        }
        return out;
    }
};

TEST_F (RealCaptureTest, PlaysAtEveryHostRate)
{
    const auto capture = sharedCapture();
    struct Case
    {
        const char* name;
        double hostRate;
        bool resampled;
    };
    const Case cases[] = {
        { "44.1 kHz host", 44100.0, true },
        { "48 kHz host, the capture's own rate", 48000.0, false },
        { "96 kHz host", 96000.0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::NamAmpBlock block (namType());
        block.prepare (c.hostRate, 256);
        ASSERT_EQ (block.loadFile (capture).portuguese(), "");
        EXPECT_EQ (block.latencySamples() > 0, c.resampled);

        const auto out = playSine (block, 220.0, 0.3f, c.hostRate, (int) (c.hostRate / 2), 256);
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return std::isfinite (v); }));
        double energy = 0.0;
        for (const auto v : out)
            energy += (double) v * v;
        EXPECT_GT (std::sqrt (energy / (double) out.size()), 1e-3) << "the capture makes sound";
    }
}

TEST_F (RealCaptureTest, KeepsPitchWhenResampledAt44k)
{
    constexpr double host = 44100.0, tone = 1000.0;
    rig::NamAmpBlock block (namType());
    block.prepare (host, 128);
    ASSERT_EQ (block.loadFile (sharedCapture()).portuguese(), "");
    ASSERT_GT (block.latencySamples(), 0);

    const auto out = playSine (block, tone, 0.05f, host, (int) (2.5 * host), 128);
    const auto window = (size_t) (0.2 * host);
    const auto early = phasorAt (out, (size_t) (0.5 * host), window, tone, host);
    const auto late = phasorAt (out, (size_t) (2.0 * host), window, tone, host);
    // Converted back at the wrong ratio the tone would come out at 1088 Hz; a slow drift would turn the phase.
    const auto shifted = phasorAt (out, (size_t) (2.0 * host), window, tone * 48000.0 / 44100.0, host);
    EXPECT_GT (std::abs (late), 1e-3);
    EXPECT_NEAR (std::abs (late) / std::abs (early), 1.0, 0.01);
    EXPECT_NEAR (std::arg (late / early), 0.0, 0.02);
    EXPECT_GT (std::abs (late), 20.0 * std::abs (shifted));
}

namespace
{
double rmsDb (const std::vector<float>& samples, size_t from)
{
    double energy = 0.0;
    for (size_t i = from; i < samples.size(); ++i)
        energy += (double) samples[i] * samples[i];
    return 10.0 * std::log10 (energy / (double) (samples.size() - from));
}
} // namespace

// A capture's file gives its loudness and levels: within what real captures have, the block normalises by them; a
// value no real capture has would move the output by hundreds of decibels, so the capture plays at its own level and
// the holder is told.
TEST_F (RealCaptureTest, ACalibrationNoRealCaptureHasIsToldAndPlaysUncalibrated)
{
    const auto capture = sharedCapture().loadFileAsString();
    const auto withMetadata = [&] (const juce::String& name, const juce::String& metadata) {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText ("{\"metadata\": " + metadata + ", " + capture.fromFirstOccurrenceOf ("{", false, false)));
        return file;
    };
    // A sine of -10.5 dBFS RMS (peak 0.42), about a guitar's level at a well-set interface.
    constexpr double rate = 48000.0;
    const float amplitude = (float) (std::sqrt (2.0) * std::pow (10.0, -10.5 / 20.0));
    const auto levelOf = [&] (const juce::File& file, juce::String& told) {
        rig::NamAmpBlock block (namType());
        block.prepare (rate, 256);
        told = block.loadFile (file).portuguese();
        const auto out = playSine (block, 220.0, amplitude, rate, (int) rate, 256);
        return rmsDb (out, (size_t) (rate / 2));
    };
    juce::String told;
    const double plain = levelOf (sharedCapture(), told);
    ASSERT_EQ (told, "");
    std::cout << "standard-a, uncalibrated, a -10.5 dBFS tone: " << plain << " dBFS\n";

    const juce::String calibrationTold = "Calibracao da captura fora da faixa real: tocando sem calibracao.";
    struct Case
    {
        const char* name;
        juce::String metadata;
        double gainDb; // against the uncalibrated capture
        juce::String message;
    };
    const Case cases[] = {
        { "loudness -18, the level captures are brought to", R"({"loudness": -18.0})", 0.0, "" },
        { "loudness -30, a quiet clean capture", R"({"loudness": -30.0})", 12.0, "" },
        { "loudness -6, a loud one", R"({"loudness": -6.0})", -12.0, "" },
        { "loudness -300", R"({"loudness": -300})", 0.0, calibrationTold },
        { "loudness -60", R"({"loudness": -60})", 0.0, calibrationTold },
        { "loudness +40", R"({"loudness": 40})", 0.0, calibrationTold },
        { "a real loudness beside an input level of 1000 dBu", R"({"loudness": -30.0, "input_level_dbu": 1000})", 0.0, calibrationTold },
        { "a real loudness beside an output level of -200 dBu", R"({"loudness": -30.0, "output_level_dbu": -200})", 0.0, calibrationTold },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const double level = levelOf (withMetadata ("calibrated.nam", c.metadata), told);
        EXPECT_EQ (told, c.message);
        EXPECT_NEAR (level - plain, c.gainDb, 0.05);
    }
}

// Two calibration values that each pass alone can add up to more than any real capture needs: the sum is held as a
// whole, so no file's values under any of the block's settings move a unity capture's output past the bound; beyond
// it the capture plays at its own level and says so, beside its name and when it loads.
TEST_F (NamAmpBlockTest, CalibrationAndNormalisationTogetherStayWithinTheirBound)
{
    constexpr double boundDb = 24.0;
    const juce::String calibrationTold = "Calibracao da captura fora da faixa real: tocando sem calibracao.";
    const auto unityCapture = [this] (double loudness, double inputLevel) {
        return writeFile ("unity.nam", R"({"version": "0.5.4", "architecture": "Linear", "config": {"receptive_field": 1, "bias": false},)"
                                           R"( "weights": [1], "metadata": {"loudness": )" + juce::String (loudness)
                                           + R"(, "input_level_dbu": )" + juce::String (inputLevel) + "}}");
    };
    const auto gainDb = [this] (rig::NamAmpBlock& block) { return 20.0 * std::log10 (play (block, 0.01f, 0.01f, 4000) / 0.01); };

    {
        SCOPED_TRACE ("loudness -40 and input level -10 dBu under the defaults: +44 dB together");
        rig::NamAmpBlock block (namType());
        block.prepare (48000.0, 512);
        EXPECT_EQ (block.loadFile (unityCapture (-40.0, -10.0)).portuguese(), calibrationTold);
        EXPECT_NEAR (gainDb (block), 0.0, 1e-3) << "plays uncalibrated";
        EXPECT_EQ (block.fileProblem().portuguese(), calibrationTold);
    }

    struct Settings
    {
        float interfaceDbu;
        bool calibrate, normalise;
    };
    const Settings settings[] = { { -10, true, true }, { 12, true, true }, { 30, true, true },
                                  { 30, true, false }, { -10, true, false }, { 12, false, true } };
    for (const double loudness : { -40.0, -30.0, -18.0, -6.0, 6.0 })
    {
        for (const double inputLevel : { -10.0, 0.0, 12.0, 20.0, 30.0 })
        {
            rig::NamAmpBlock block (namType());
            block.prepare (48000.0, 512);
            const auto file = unityCapture (loudness, inputLevel);
            const bool withinAtDefaults = std::abs ((12.0 - inputLevel) + (-18.0 - loudness)) <= boundDb;
            EXPECT_EQ (block.loadFile (file).portuguese(), withinAtDefaults ? "" : calibrationTold);
            for (const auto& s : settings)
            {
                SCOPED_TRACE ("loudness " + juce::String (loudness) + ", input level " + juce::String (inputLevel)
                              + " dBu, interface " + juce::String (s.interfaceDbu) + " dBu, calibrate "
                              + juce::String ((int) s.calibrate) + ", normalise " + juce::String ((int) s.normalise));
                block.setLiveValue (rig::captureParam::interfaceDbu, s.interfaceDbu);
                block.setLiveValue (rig::captureParam::calibrate, s.calibrate ? 1.0f : 0.0f);
                block.setLiveValue (rig::captureParam::normalise, s.normalise ? 1.0f : 0.0f);
                const double asked = (s.calibrate ? s.interfaceDbu - inputLevel : 0.0) + (s.normalise ? -18.0 - loudness : 0.0);
                const bool within = std::abs (asked) <= boundDb;
                const double gain = gainDb (block);
                EXPECT_LE (std::abs (gain), boundDb + 1e-3);
                EXPECT_NEAR (gain, within ? asked : 0.0, 1e-3);
                EXPECT_EQ (block.fileProblem().portuguese(), within ? "" : calibrationTold);
            }
        }
    }
}
// A capture's own gain: a file's weights alone can add a hundred decibels and more to a guitar's note. A capture
// that adds more than any real one (+40 dB at a -10 dBFS note, calibration included) is silenced from its load, or,
// when its numbers overflow, as it plays, each with its message beside its name; every real capture plays. Whatever
// a file holds, the block never sends more than +24 dBFS for a -10 dBFS note, at its highest input gain and level
// too.
TEST_F (RealCaptureTest, ACaptureLouderThanAnyRealOneIsSilencedAndNoneSendsMoreThan24Dbfs)
{
    constexpr double rate = 48000.0;
    constexpr float notePeak = 0.316f; // -10 dBFS
    const auto gainDb = [] (const std::vector<float>& out) { return rmsDb (out, out.size() / 2) - 20.0 * std::log10 (notePeak / std::sqrt (2.0)); };
    const auto standardJson = nlohmann::json::parse (sharedCapture().loadFileAsString().toStdString());
    const double standardGainDb = [&] {
        rig::NamAmpBlock block (namType());
        block.prepare (rate, 256);
        EXPECT_EQ (block.loadFile (sharedCapture()).portuguese(), "");
        return gainDb (playSine (block, 247.0, notePeak, rate, 16384, 256));
    }();

    // Linear: one weight, receptive field 1. WaveNet: the standard capture with its head's scale (its last weight,
    // which its output follows in proportion) multiplied. LSTM: one cell whose candidate follows 0.01 of the input
    // with its input and output gates open and its forget gate shut, so that the head's weight sets the gain.
    const auto linear = [] (double weight) {
        nlohmann::json file = { { "version", "0.5.4" }, { "architecture", "Linear" }, { "config", { { "receptive_field", 1 }, { "bias", false } } } };
        file["weights"] = { weight };
        return file;
    };
    const auto wavenet = [&] (double headScale) {
        auto file = standardJson;
        file["weights"].back() = headScale;
        return file;
    };
    const auto lstm = [] (double headWeight) {
        nlohmann::json file = { { "version", "0.5.4" }, { "architecture", "LSTM" },
                                { "config", { { "num_layers", 1 }, { "input_size", 1 }, { "hidden_size", 1 } } } };
        file["weights"] = { 0, 0, 0, 0, 0.01, 0, 0, 0, 20, -20, 0, 20, 0, 0, headWeight, 0 };
        return file;
    };
    const double standardHeadScale = standardJson["weights"].back().get<double>();
    const auto atGain = [&] (const char* architecture, double db) {
        const double factor = std::pow (10.0, db / 20.0);
        const juce::String kind (architecture);
        return kind == "Linear" ? linear (factor)
             : kind == "LSTM"   ? lstm (100.0 * factor)
                                : wavenet (standardHeadScale * std::pow (10.0, (db - standardGainDb) / 20.0));
    };
    const auto withWeight = [&] (const char* architecture, double weight) {
        const juce::String kind (architecture);
        return kind == "Linear" ? linear (weight) : kind == "LSTM" ? lstm (weight) : wavenet (weight);
    };

    struct Case
    {
        juce::String name;
        nlohmann::json file;
        bool plays;
    };
    std::vector<Case> cases;
    for (const char* architecture : { "Linear", "WaveNet", "LSTM" })
    {
        for (const double db : { 20.0, 30.0, 50.0, 72.0, 100.0, 130.0 })
            // The standard WaveNet adds some 25 dB more to a -30 dBFS touch than to this note: at +30 dB here it
            // sends +15 dBFS and more from a soft one, which no real capture does.
            cases.push_back ({ juce::String (architecture) + " at +" + juce::String (db) + " dB", atGain (architecture, db),
                               db <= 20.0 || (db < 40.0 && juce::String (architecture) != "WaveNet") });
        for (const double weight : { 9e5, 2e6, 1e30 })
            cases.push_back ({ juce::String (architecture) + " with a weight of " + juce::String (weight), withWeight (architecture, weight), false });
    }

    const juce::String tooLoud = rig::loadTexts::captureTooLoud;
    const juce::String overflowed = rig::loadTexts::captureNotFinite;
    const auto play = [&] (const juce::File& file, const Case& c) {
        rig::NamAmpBlock block (namType());
        block.prepare (rate, 256);
        const auto error = block.loadFile (file).portuguese();
        const auto atDefaults = playSine (block, 247.0, notePeak, rate, 16384, 256);
        if (c.plays)
        {
            EXPECT_EQ (error, "");
            EXPECT_EQ (block.fileProblem().portuguese(), "");
            EXPECT_GT (gainDb (atDefaults), -20.0) << "a real capture is heard";
        }
        else
        {
            const auto problem = block.fileProblem().portuguese();
            EXPECT_TRUE ((error == tooLoud && problem == tooLoud) || (error.isEmpty() && problem == overflowed))
                << "loaded with \"" << error << "\", then \"" << problem << "\"";
            EXPECT_LT (gainDb (atDefaults), -100.0) << "silent";
        }
        block.setLiveValue (rig::captureParam::in, 24.0f);
        block.setLiveValue (rig::captureParam::level, 24.0f);
        float loudest = 0.0f;
        for (const auto& out : { atDefaults, playSine (block, 247.0, notePeak, rate, 16384, 256) })
            for (const float v : out)
                loudest = std::max (loudest, std::abs (v));
        EXPECT_LE (loudest, rig::CaptureEngineHolder::loudestOutput) << "peak " << juce::Decibels::gainToDecibels (loudest) << " dBFS";
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeFile ("hostile.nam", c.file.dump());
        play (file, c);
    }
    for (const char* real : { "feather", "lite", "standard-a", "standard-b", "wide-20", "wide-24" })
    {
        SCOPED_TRACE (real);
        play (juce::File (TARVOLEN_TESTDATA).getChildFile (juce::String ("nam/") + real + ".nam"), { real, {}, true });
    }
}

namespace
{
// A -10 dBFS chord of three strings, a sine, or white noise of a given RMS, as a player's input to a capture.
enum class Signal
{
    silence,
    chord,
    tone,
    noise
};

struct Input
{
    Signal signal;
    double level = 0.0;  // the chord's and tone's peak, the noise's RMS
    double hz = 0.0;     // the tone's
    double seconds = 1.0;
};

std::vector<float> inputSamples (const Input& in, double rate)
{
    std::vector<float> samples ((size_t) (in.seconds * rate));
    rig::Lcg noise;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const double t = (double) i / rate;
        switch (in.signal)
        {
            case Signal::silence: break;
            case Signal::chord:
                for (const double hz : { 110.0, 247.0, 392.0 })
                    samples[i] += (float) (in.level / 3.0 * std::sin (2.0 * M_PI * hz * t));
                break;
            case Signal::tone: samples[i] = (float) (in.level * std::sin (2.0 * M_PI * in.hz * t)); break;
            case Signal::noise: samples[i] = (float) (in.level * std::sqrt (3.0)) * noise.next(); break;
        }
    }
    return samples;
}

// Plays `samples` through the block on both channels in buffers of `block`; channel 0.
std::vector<float> playThrough (rig::NamAmpBlock& block, const std::vector<float>& samples, int blockSize)
{
    std::vector<float> out;
    out.reserve (samples.size());
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (size_t start = 0; start < samples.size(); start += (size_t) blockSize)
    {
        const int count = (int) std::min (samples.size() - start, (size_t) blockSize);
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, samples.data() + start, count);
        block.process (buffer, count, {});
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + count);
    }
    return out;
}

double levelDb (const std::vector<float>& samples, size_t from, size_t to)
{
    double energy = 0.0;
    for (size_t i = from; i < to; ++i)
        energy += (double) samples[i] * samples[i];
    return 10.0 * std::log10 (std::max (energy / (double) std::max<size_t> (to - from, 1), 1.0e-30));
}

nlohmann::json linearCapture (std::vector<double> taps, std::optional<double> bias = {})
{
    nlohmann::json file = { { "version", "0.5.4" }, { "architecture", "Linear" },
                            { "config", { { "receptive_field", taps.size() }, { "bias", bias.has_value() } } } };
    if (bias)
        taps.push_back (*bias);
    file["weights"] = taps;
    return file;
}

// One layer of one channel, kernel 2: its output is `headScale` * tanh (taps[0] * x[n - dilation] + taps[1] * x[n]
// + bias), the input mixed in nowhere else.
nlohmann::json wavenetCapture (int dilation, std::array<double, 2> taps, double headScale, double bias = 0.0)
{
    nlohmann::json layer = { { "input_size", 1 }, { "condition_size", 1 }, { "head_size", 1 }, { "channels", 1 },
                             { "kernel_size", 2 }, { "dilations", { dilation } }, { "activation", "Tanh" },
                             { "gated", false }, { "head_bias", false } };
    nlohmann::json file = { { "version", "0.5.4" }, { "architecture", "WaveNet" },
                            { "config", { { "layers", { layer } }, { "head", nullptr }, { "head_scale", headScale } } } };
    // Rechannel; the layer's kernel and bias; its input mixin; its 1x1 and bias; the head's rechannel; the scale.
    file["weights"] = { 1.0, taps[0], taps[1], bias, 0.0, 1.0, 0.0, 1.0, headScale };
    return file;
}

// Gates in rows i, f, g, o (each a row per unit) over the columns input then hidden units; then the gates' biases,
// the initial hidden and cell states, the head's weights and its bias.
nlohmann::json lstmCapture (int hidden, const std::vector<double>& gateWeights, const std::vector<double>& biases,
                            const std::vector<double>& head)
{
    nlohmann::json file = { { "version", "0.5.4" }, { "architecture", "LSTM" },
                            { "config", { { "num_layers", 1 }, { "input_size", 1 }, { "hidden_size", hidden } } } };
    std::vector<double> weights = gateWeights;
    weights.insert (weights.end(), biases.begin(), biases.end());
    weights.insert (weights.end(), (size_t) (2 * hidden), 0.0);
    weights.insert (weights.end(), head.begin(), head.end());
    weights.push_back (0.0);
    file["weights"] = weights;
    return file;
}

// Unit A counts time (its cell grows by `step` a sample); unit B passes 0.01 of the input through an output gate that
// opens once A's hidden state passes 0.9, after about 1.47 / step samples; the head makes B's path +60 dB.
nlohmann::json lstmOpeningAfter (double seconds)
{
    const double step = std::atanh (0.9) / (seconds * 48000.0);
    std::vector<double> gates (8 * 3, 0.0);
    gates[5 * 3 + 0] = 0.01; // g of B from the input
    gates[7 * 3 + 1] = 400.0; // o of B from A's hidden state: it opens within a few hundredths of a second
    return lstmCapture (2, gates, { 20, 20, 20, -20, step, 0, 20, -360 }, { 0.0, 1.0e5 });
}
} // namespace

// Captures no amp or pedal is like, each a few hundred bytes, that a check of one note at one level for 2,048 samples
// let through to play at the +24 dBFS clip: each is silenced at its load with the message, and the block sends
// nothing after. Linear captures are judged by their weights, wherever their taps sit: the tuned filter's +39 dB of
// energy is +69 dB at 5 kHz, and a tap past the check's noise is heard all the same.
TEST_F (NamAmpBlockTest, ACaptureLoudAtAnyLevelBandOrTimeIsSilencedAtItsLoad)
{
    constexpr double rate = 48000.0;
    const juce::String tooLoud = rig::loadTexts::captureTooLoud;
    std::vector<double> tuned (2000);
    for (size_t n = 0; n < tuned.size(); ++n)
        tuned[n] = 2.8 * std::cos (2.0 * M_PI * 5000.0 * (double) n / rate);
    const auto oneTapAt = [] (size_t index) {
        std::vector<double> taps (index + 1, 0.0);
        taps[index] = 1000.0;
        return linearCapture (taps);
    };
    struct Case
    {
        const char* name;
        nlohmann::json file;
        Input input;
    };
    const Case cases[] = {
        { "Linear of one tap 0 and bias 12, no input", linearCapture ({ 0.0 }, 12.0), { Signal::silence } },
        { "WaveNet, one path through a dilation of 2,049, head scale 1000", wavenetCapture (2049, { 1.0, 0.0 }, 1000.0), { Signal::chord, 0.316 } },
        { "WaveNet, one path through a dilation of 48,000, head scale 1000", wavenetCapture (48000, { 1.0, 0.0 }, 1000.0), { Signal::chord, 0.316, 0.0, 3.0 } },
        { "LSTM that opens after a second", lstmOpeningAfter (1.0), { Signal::chord, 0.316, 0.0, 2.0 } },
        { "Linear of 2,000 taps tuned to 5 kHz, a -40 dBFS tone there", linearCapture (tuned), { Signal::tone, 0.01, 5000.0 } },
        { "LSTM quiet at -10 dBFS, loud at -40", lstmCapture (1, { 0, 0, 0, 0, 1000, 0, 0, 0 }, { 20, -20, 0, 20 }, { 13.0 }), { Signal::tone, 0.01, 247.0 } },
        { "WaveNet differentiator, head scale 1000", wavenetCapture (1, { -1.0, 1.0 }, 1000.0), { Signal::noise, 0.316 } },
        { "WaveNet of no path but a bias of 1, head scale 10, no input", wavenetCapture (1, { 0.0, 0.0 }, 10.0, 1.0), { Signal::silence } },
        { "Linear of one tap of 1000 at index 8000", oneTapAt (8000), { Signal::chord, 0.316 } },
        { "Linear of one tap of 1000 at index 100,000, past the noise the check plays", oneTapAt (100000), { Signal::chord, 0.316, 0.0, 2.5 } },
        { "Linear differencer [1e4, -1e4]", linearCapture ({ 1.0e4, -1.0e4 }), { Signal::noise, 0.316 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::NamAmpBlock block (namType());
        block.prepare (rate, 256);
        const auto told = block.loadFile (writeFile ("hostile.nam", c.file.dump())).portuguese();
        const auto out = playThrough (block, inputSamples (c.input, rate), 256);
        std::cout << c.name << ": " << levelDb (out, out.size() / 2, out.size()) << " dBFS RMS over the second half\n";
        EXPECT_EQ (told, tooLoud);
        EXPECT_EQ (block.fileProblem().portuguese(), tooLoud);
        EXPECT_LT (levelDb (out, 0, out.size()), -200.0) << "silent from its load";
    }
}

// A load no longer wanted (a quit, another preset chosen) gives up within its check: a linear capture's transform,
// for the largest a good part of a second on each load thread, asks between its steps as a network's noise does.
TEST (CaptureGain, TheLoadsCheckGivesUpOnceItsLoadIsNoLongerWanted)
{
    const std::pair<const char*, nlohmann::json> captures[] = { { "Linear", linearCapture (std::vector<double> (4096, 1.0e-3)) },
                                                                { "WaveNet", wavenetCapture (1, { 1.0, 0.0 }, 1.0) } };
    for (const auto& [name, file] : captures)
    {
        SCOPED_TRACE (name);
        const auto model = nam::get_dsp (file);
        int asked = 0;
        const nam::StopQuestion::InForce unwanted ([&asked] { return ++asked > 1; });
        EXPECT_THROW (rig::captureGain::judge (*model, 48000.0, 256, 0.0, 0.0), nam::LoadStopped);
    }
}

// What the load's check cannot hear in its second or two the block hears as it plays: a capture whose output stands
// more than +40 dB over its input for a moment, or sends DC out of silence, goes silent with the same message until
// another capture plays. DC the input carries is not the capture's.
TEST_F (NamAmpBlockTest, ACaptureHeardTooLoudAsItPlaysIsSilencedWithinAMoment)
{
    constexpr double rate = 48000.0;
    const juce::String tooLoud = rig::loadTexts::captureTooLoud;
    const auto momentSamples = (size_t) (rig::LoudnessWatch::momentWindows * rig::LoudnessWatch::windowSeconds * rate);
    {
        SCOPED_TRACE ("an LSTM that opens after five seconds, past the load's check");
        rig::NamAmpBlock block (namType());
        block.prepare (rate, 256);
        ASSERT_EQ (block.loadFile (writeFile ("late.nam", lstmOpeningAfter (5.0).dump())).portuguese(), "");
        const auto out = playThrough (block, inputSamples ({ Signal::chord, 0.316, 0.0, 7.0 }, rate), 256);
        EXPECT_EQ (block.fileProblem().portuguese(), tooLoud);
        // From its first sample at the block's clip to its last sound: the moment, the window it began in, and the
        // few milliseconds the gate takes to open from +34 dB (the chord's peaks at the clip) to +40.
        const auto atClip = [] (float v) { return std::abs (v) >= rig::CaptureEngineHolder::loudestOutput * 0.99f; };
        const auto firstAtClip = (size_t) std::distance (out.begin(), std::find_if (out.begin(), out.end(), atClip));
        const auto lastSound = out.size() - (size_t) std::distance (out.rbegin(), std::find_if (out.rbegin(), out.rend(), [] (float v) { return v != 0.0f; }));
        ASSERT_LT (firstAtClip, out.size()) << "it did open";
        std::cout << "at the clip from " << (double) firstAtClip / rate << " s, silent from " << (double) lastSound / rate << " s\n";
        EXPECT_LE (lastSound - firstAtClip, momentSamples + (size_t) (2 * rig::LoudnessWatch::windowSeconds * rate)) << "loud for a moment only";
        EXPECT_LT (levelDb (out, out.size() - (size_t) rate, out.size()), -200.0) << "silent after";
    }

    struct Case
    {
        const char* name;
        float gainAfterASecond;
        float inputOffset;
        bool silenced;
    };
    const Case cases[] = {
        { "a capture whose gain jumps to +60 dB", 1000.0f, 0.0f, true },
        { "a capture whose gain jumps to +30 dB", 31.6f, 0.0f, false },
        { "a unity capture fed DC of -6 dBFS beside its tone", 1.0f, 0.5f, false },
    };
    const auto run = [] (rig::CaptureEngineHolder& holder, std::vector<float> samples) {
        for (size_t start = 0; start < samples.size(); start += 256)
            holder.process (samples.data() + start, (int) std::min<size_t> (256, samples.size() - start));
        return samples;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::CaptureEngineHolder holder;
        holder.loading().prepare (rate, 256);
        auto* model = install (holder, infoWithRate (rate), rate, 256);
        auto input = inputSamples ({ Signal::tone, 0.01, 247.0, 1.0 }, rate);
        for (auto& v : input)
            v += c.inputOffset;
        run (holder, input);
        ASSERT_FALSE (holder.isTooLoud());
        model->gain = c.gainAfterASecond;
        const auto out = run (holder, input);
        EXPECT_EQ (holder.isTooLoud(), c.silenced);
        if (c.silenced)
        {
            EXPECT_LT (levelDb (out, momentSamples + (size_t) (rig::LoudnessWatch::windowSeconds * rate) + 256, out.size()), -200.0);
            install (holder, infoWithRate (rate), rate, 256);
            run (holder, input);
            EXPECT_FALSE (holder.isTooLoud()) << "the next capture plays";
        }
    }
}

// Every real capture, and captures of each architecture's usual shapes made to add up to +20 dB to noise at any level
// from -40 to 0 dBFS, plays unsilenced over those levels, at the block's defaults and at its highest input gain.
TEST_F (NamAmpBlockTest, RealCapturesAndUsualShapesAtPlus20DbPlayUnsilencedAtEveryLevel)
{
    constexpr double rate = 48000.0;
    constexpr double levels[] = { -40.0, -30.0, -20.0, -10.0, 0.0 };
    constexpr double secondsALevel = 0.4;
    std::vector<float> rising;
    for (const double db : levels)
    {
        const auto piece = inputSamples ({ Signal::noise, std::pow (10.0, db / 20.0), 0.0, secondsALevel }, rate);
        rising.insert (rising.end(), piece.begin(), piece.end());
    }
    const auto loudestGainDb = [&] (const nlohmann::json& file) {
        rig::NamAmpBlock block (namType());
        block.prepare (rate, 256);
        EXPECT_EQ (block.loadFile (writeFile ("measured.nam", file.dump())).portuguese(), "");
        const auto out = playThrough (block, rising, 256);
        double loudest = -600.0;
        const auto piece = (size_t) (secondsALevel * rate);
        for (size_t level = 0; level < std::size (levels); ++level)
            loudest = std::max (loudest, levelDb (out, level * piece + piece / 2, (level + 1) * piece) - levels[level]);
        return loudest;
    };
    const auto scaledTo20Db = [&] (nlohmann::json file, const std::function<double&(nlohmann::json&)>& scale) {
        const double factor = std::pow (10.0, (20.0 - loudestGainDb (file)) / 20.0);
        scale (file) *= factor;
        return file;
    };
    const auto headScale = [] (nlohmann::json& file) -> double& { return file["weights"].back().get_ref<double&>(); };
    const auto lstmHead = [] (nlohmann::json& file) -> double& {
        auto& weights = file["weights"];
        return weights[weights.size() - 2].get_ref<double&>();
    };
    const auto readJson = [] (const char* name) {
        auto file = nlohmann::json::parse (juce::File (TARVOLEN_TESTDATA).getChildFile (juce::String ("nam/") + name).loadFileAsString().toStdString());
        file["weights"].back() = file["weights"].back().get<double>(); // a double, to be scaled in place
        return file;
    };
    rig::Lcg random (7);
    std::vector<double> lstmWeights (4 * 16 * 17);
    for (auto& w : lstmWeights)
        w = 0.3 * random.next();
    std::vector<double> lstmBiases (4 * 16);
    for (auto& b : lstmBiases)
        b = 0.3 * random.next();
    auto lstm = lstmCapture (16, lstmWeights, lstmBiases, std::vector<double> (16, 0.1));
    // A cabinet's response: a decaying noise of 2,048 taps, of energy +20 dB.
    std::vector<double> cabinet (2048);
    double energy = 0.0;
    for (size_t n = 0; n < cabinet.size(); ++n)
    {
        cabinet[n] = random.next() * std::exp (-(double) n / 300.0);
        energy += cabinet[n] * cabinet[n];
    }
    for (auto& tap : cabinet)
        tap *= 10.0 / std::sqrt (energy);

    std::vector<std::pair<std::string, nlohmann::json>> captures;
    for (const char* real : { "feather.nam", "lite.nam", "standard-a.nam", "standard-b.nam", "wide-20.nam", "wide-24.nam" })
        captures.push_back ({ real, readJson (real) });
    captures.push_back ({ "feather at +20 dB", scaledTo20Db (readJson ("feather.nam"), headScale) });
    captures.push_back ({ "standard-a at +20 dB", scaledTo20Db (readJson ("standard-a.nam"), headScale) });
    captures.push_back ({ "wide-24 at +20 dB", scaledTo20Db (readJson ("wide-24.nam"), headScale) });
    captures.push_back ({ "LSTM of 16 at +20 dB", scaledTo20Db (lstm, lstmHead) });
    captures.push_back ({ "a cabinet's response at +20 dB", linearCapture (cabinet) });

    for (const auto& [name, file] : captures)
    {
        for (const float inputDb : { 0.0f, 24.0f })
        {
            SCOPED_TRACE (name + ", input gain +" + std::to_string ((int) inputDb) + " dB");
            rig::NamAmpBlock block (namType());
            block.prepare (rate, 256);
            block.setLiveValue (rig::captureParam::in, inputDb);
            EXPECT_EQ (block.loadFile (writeFile ("shape.nam", file.dump())).portuguese(), "");
            const auto out = playThrough (block, rising, 256);
            EXPECT_EQ (block.fileProblem().portuguese(), "");
            EXPECT_GT (levelDb (out, out.size() - out.size() / 5, out.size()), -40.0) << "heard";
        }
    }
}
