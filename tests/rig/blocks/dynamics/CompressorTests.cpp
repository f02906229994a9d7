#include "rig/blocks/dynamics/CaliFet.h"
#include "rig/blocks/dynamics/CompressorParams.h"
#include "rig/blocks/dynamics/OptoLa.h"
#include "rig/blocks/dynamics/SpSqueeze.h"
#include "rig/dsp/Gain.h"
#include "tests/rig/blocks/NamedParams.h"
#include "tests/rig/blocks/TailTypes.h"

#include <gtest/gtest.h>

#include <cmath>

using tailtest::makeBlock;
using tailtest::set;

namespace
{
auto steady (float dbfs)
{
    const auto level = std::pow (10.0f, dbfs / 20.0f);
    return [level] (int) { return std::pair<float, float> { level, level }; };
}

auto steadySine (float amplitude, double cyclesPerSample = 0.0231)
{
    return [=] (int i) {
        const auto x = (float) (amplitude * std::sin (2.0 * M_PI * cyclesPerSample * i));
        return std::pair<float, float> { x, x };
    };
}

double compressedRmsDb (const juce::AudioBuffer<float>& buffer, int channel, int from)
{
    return juce::Decibels::gainToDecibels (buffer.getRMSLevel (channel, from, buffer.getNumSamples() - from), -200.0f);
}
} // namespace

TEST (Compressors, NamedIndicesFindTheirParameters)
{
    using namespace rig::compParam;
    blocktest::expectNamedParams ({
        // clang-format off
        { "comp_sp", squeeze::volume, "volume" }, { "comp_sp", squeeze::blend, "blend" },
        { "comp_sp", squeeze::comp, "comp" }, { "comp_sp", squeeze::attack, "attack" },
        { "comp_fet", fet::input, "input" }, { "comp_fet", fet::output, "output" }, { "comp_fet", fet::attack, "attack" },
        { "comp_fet", fet::release, "release" }, { "comp_fet", fet::ratio, "ratio" }, { "comp_fet", fet::dry, "dry" },
        { "comp_opto", opto::peak, "peak" }, { "comp_opto", opto::gain, "gain" }, { "comp_opto", opto::mode, "mode" },
        { "comp_opto", opto::mix, "mix" },
        // clang-format on
    });
}

TEST (Compressors, KnobLaws)
{
    struct Case
    {
        const char* name;
        double actual, expected, tolerance;
    };
    using rig::CaliFet;
    using rig::OptoLa;
    const Case cases[] = {
        { "FET attack 1", CaliFet::attackMs (1), 0.8, 1e-9 },
        { "FET attack 7", CaliFet::attackMs (7), 0.02, 1e-9 },
        { "FET fast release 1", CaliFet::fastReleaseMs (1), 1100, 1e-6 },
        { "FET slow release 1", CaliFet::slowReleaseMs (1), 4400, 1e-6 },
        { "FET fast release 7", CaliFet::fastReleaseMs (7), 50, 1e-6 },
        { "FET slow release 7", CaliFet::slowReleaseMs (7), 200, 1e-6 },
        { "FET input 0", CaliFet::inputGainDb (0), -12, 0 },
        { "FET input 10", CaliFet::inputGainDb (10), 28, 0 },
        { "FET output 0", CaliFet::outputGainDb (0), -6, 0 },
        { "FET output 10", CaliFet::outputGainDb (10), 24, 0 },
        { "opto threshold at peak 0", OptoLa::thresholdDbfs (0), 1, 1e-5 },
        { "opto threshold at peak 45", OptoLa::thresholdDbfs (45), -17.9, 1e-5 },
        { "opto threshold at peak 100", OptoLa::thresholdDbfs (100), -41, 1e-5 },
        { "opto make-up at gain 0", OptoLa::makeUpDb (0), -12, 1e-5 },
        { "opto make-up at gain 50", OptoLa::makeUpDb (50), 8, 1e-5 },
        { "opto make-up at gain 100", OptoLa::makeUpDb (100), 28, 1e-5 },
        { "squeeze make-up Lo", rig::SpSqueeze::makeUpDb (0), 11.83, 0.005 },
        { "squeeze make-up Mid", rig::SpSqueeze::makeUpDb (1), 16.88, 0.005 },
        { "squeeze make-up Hi", rig::SpSqueeze::makeUpDb (2), 21.86, 0.005 },
        { "squeeze volume 0", rig::knobVolumeDb (0), -12, 1e-5 },
        { "squeeze volume 5", rig::knobVolumeDb (5), 0, 0 },
        { "squeeze volume 10", rig::knobVolumeDb (10), 12, 1e-5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (c.actual, c.expected, c.tolerance);
    }
}

// A steady level, held until the gain has settled, meets each compressor's static curve: the output stands that
// far below where a level under the threshold, with every fixed gain the same, puts it. The soft clip of the
// output stage, gentle at these levels, moves it by up to a tenth of a decibel or so.
TEST (Compressors, SteadyLevelsSettleOnTheStaticCurve)
{
    const auto gainDb = [] (const char* id, std::vector<std::pair<const char*, float>> settings, float dbfs, int seconds) {
        auto block = makeBlock (id);
        for (const auto& [param, v] : settings)
            set (*block, param, v);
        const auto out = tailtest::run (*block, 48000 * seconds, steady (dbfs));
        return juce::Decibels::gainToDecibels (out.getSample (0, out.getNumSamples() - 1)) - dbfs;
    };
    const auto reductionDb = [&] (const char* id, std::vector<std::pair<const char*, float>> settings, float dbfs) {
        return gainDb (id, settings, dbfs, 30) - gainDb (id, settings, -80.0f, 1);
    };

    // FET at its defaults (input 0 dB, 4:1): 0 dBFS is 18 dB over its -18 dBFS threshold.
    EXPECT_NEAR (reductionDb ("comp_fet", {}, 0.0f), -13.5, 0.2);

    // Squeeze "Mid" (-27 dBFS, 6:1) at -7 dBFS, the compressed path alone; its make-up stage, tanh (0.9 y) / 0.9,
    // rounds the made-up level off further.
    const double madeUp = std::pow (10.0, (-7.0 - 16.67 + rig::SpSqueeze::makeUpDb (1)) / 20.0);
    const double roundedOffDb = 20.0 * std::log10 (std::tanh (0.9 * madeUp) / (0.9 * madeUp));
    EXPECT_NEAR (reductionDb ("comp_sp", { { "comp", 1 }, { "blend", 100 } }, -7.0f), -16.67 + roundedOffDb, 0.02);

    // The opto hears its own output: 10 dB over its threshold settles where K (10 - r) = r. Its slow
    // release overshoots on the attack and lets go over seconds, hence the half minute.
    const float overThreshold = rig::OptoLa::thresholdDbfs (45) + 10.0f;
    EXPECT_NEAR (reductionDb ("comp_opto", { { "mode", 0 } }, overThreshold), -20.0 / 3.0, 0.2);
    EXPECT_NEAR (reductionDb ("comp_opto", { { "mode", 1 } }, overThreshold), -9.0, 0.2);
}

// With the dry path chosen alone, the input comes out only scaled by the output gain, while the detector
// keeps working so that a later change starts from the present reduction: the compressed path, chosen after
// a loud passage, comes in already held down, where a compressor that starts on it lets the note's first peak
// through.
TEST (Compressors, DryPathPassesTheInputWhileTheDetectorRuns)
{
    struct Case
    {
        const char* id;
        std::vector<std::pair<const char*, float>> settings;
        float outputGain;
        const char* path;
        float compressedOnly;
    };
    const Case cases[] = {
        { "comp_sp", { { "blend", 0 }, { "volume", 7 } }, juce::Decibels::decibelsToGain (rig::knobVolumeDb (7)), "blend", 100 },
        { "comp_fet", { { "dry", 100 }, { "output", 8 } }, juce::Decibels::decibelsToGain (rig::CaliFet::outputGainDb (8)), "dry", 0 },
        { "comp_opto", { { "mix", 0 } }, 1.0f, "mix", 100 },
    };
    const auto input = steadySine (0.9f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto block = makeBlock (c.id);
        for (const auto& [param, v] : c.settings)
            set (*block, param, v);
        const auto out = tailtest::run (*block, 9600, input);
        for (int i = 0; i < 9600; ++i)
            ASSERT_EQ (out.getSample (0, i), input (i).first * c.outputGain) << i;

        set (*block, c.path, c.compressedOnly);
        auto fresh = makeBlock (c.id);
        for (const auto& [param, v] : c.settings)
            set (*fresh, param, v);
        set (*fresh, c.path, c.compressedOnly);
        const auto firstPeakDb = [&] (rig::Block& b) {
            return juce::Decibels::gainToDecibels (tailtest::run (b, 16, input).getMagnitude (0, 0, 16));
        };
        EXPECT_LT (firstPeakDb (*block), firstPeakDb (*fresh) - 3.0);
    }
}

TEST (Compressors, StereoLinksTheChannels)
{
    // A quiet tone on the right alone, then with a loud tone on the left: one gain for both sides.
    for (const auto* id : { "comp_sp", "comp_fet", "comp_opto" })
    {
        SCOPED_TRACE (id);
        const auto rightQuiet = [] (float leftAmplitude) {
            return [=] (int i) {
                return std::pair<float, float> { (float) (leftAmplitude * std::sin (i * 0.05)), (float) (0.01 * std::sin (i * 0.11)) };
            };
        };
        auto alone = makeBlock (id);
        set (*alone, "canais", 1);
        const double aloneDb = compressedRmsDb (tailtest::run (*alone, 48000, rightQuiet (0.0f)), 1, 24000);
        auto linked = makeBlock (id);
        set (*linked, "canais", 1);
        const double linkedDb = compressedRmsDb (tailtest::run (*linked, 48000, rightQuiet (0.9f)), 1, 24000);
        EXPECT_LT (linkedDb, aloneDb - 6.0);
    }
}

// The opto's release lengthens towards 5 s during sustained compression and shortens again in quiet, at the
// same pace in seconds at any rate. Heard on a quiet level under the threshold after the loud passage: the output
// stands below where it comes back to by the reduction still held.
TEST (Compressors, OptoReleaseFollowsItsHistoryAtAnyRate)
{
    // The reduction still held, read every 0.1 s of a quiet level after `loudSeconds` loud (after `rest` seconds
    // of the quiet level, a second loud passage of `againSeconds`), until it is under 0.5 dB or 30 s pass.
    struct Recovery
    {
        std::vector<double> heldDb;
        double seconds = 30.0;
    };
    const auto recovery = [] (double rate, double loudSeconds, double rest = 0.0, double againSeconds = 0.0) {
        auto block = makeBlock ("comp_opto", rate);
        const rig::ProcessInfo info { rate, 120.0 };
        const auto quiet = steady (-40.0f);
        const float openDb = juce::Decibels::gainToDecibels (tailtest::run (*makeBlock ("comp_opto", rate), (int) rate, quiet, 256, info)
                                                                 .getSample (0, (int) rate - 1));
        tailtest::run (*block, (int) (loudSeconds * rate), steady (-7.9f), 256, info);
        if (rest > 0.0)
        {
            tailtest::run (*block, (int) (rest * rate), quiet, 256, info);
            tailtest::run (*block, (int) (againSeconds * rate), steady (-7.9f), 256, info);
        }
        Recovery r;
        const int tenth = (int) (0.1 * rate);
        for (int step = 1; step <= 300; ++step)
        {
            const auto out = tailtest::run (*block, tenth, quiet, 256, info);
            r.heldDb.push_back (openDb - juce::Decibels::gainToDecibels (out.getSample (0, tenth - 1)));
            if (r.heldDb.back() < 0.5)
            {
                r.seconds = 0.1 * step;
                break;
            }
        }
        return r;
    };

    // The same pace in seconds at any rate, after a loud second that half lengthens the release.
    const auto at48k = recovery (48000.0, 1.0);
    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto other = recovery (rate, 1.0);
        ASSERT_EQ (other.heldDb.size(), at48k.heldDb.size());
        for (size_t k = 0; k < other.heldDb.size(); ++k)
            EXPECT_NEAR (other.heldDb[k], at48k.heldDb[k], 0.05) << 0.1 * (double) (k + 1) << " s";
    }

    // The recovery after a long loud passage is slower than after a short one; twenty seconds of quiet bring the
    // short release back.
    const double afterShort = recovery (48000.0, 0.3).seconds;
    EXPECT_GT (recovery (48000.0, 10.0).seconds, 1.5 * afterShort);
    EXPECT_NEAR (recovery (48000.0, 10.0, 20.0, 0.3).seconds, afterShort, 0.15);
}
