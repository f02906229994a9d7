#include "rig/blocks/reverb/diffuse/ReverbChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Cloudseed;
namespace P = Cloudseed::Parameter;

namespace
{
constexpr int channelRate = 48000;

std::vector<float> channelNoise (int length, int seed = 1)
{
    std::vector<float> x ((size_t) length);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.3f * (float) std::sin ((double) (i + 1) * 0.731 * seed) + 0.2f * (float) std::sin ((double) i * 0.0193);
    return x;
}

// A full reverb: seeds, twelve modulated lines with their diffusers and shelves, early diffusion and taps.
void voice (ReverbChannel& channel)
{
    const std::pair<int, double> settings[] = {
        { P::TapSeed, 333 },         { P::EarlyDiffusionSeed, 184 }, { P::LineSeed, 217 },
        { P::PostDiffusionSeed, 364 }, { P::CrossSeed, 0 },          { P::LateInterpolation, 1 },
        { P::DryDb, -30 },           { P::EarlyDb, -6 },           { P::LateDb, 0 },
        { P::PostOutput, 1 },        { P::LowCutOn, 1 },           { P::LowCutHz, 40 },
        { P::HighCutOn, 1 },         { P::HighCutHz, 9000 },       { P::TapsOn, 1 },
        { P::TapCount, 20 },         { P::TapDecay, 0.5 },         { P::TapSpanMs, 80 },
        { P::EarlyDiffusionOn, 1 },  { P::EarlyStages, 8 },        { P::EarlyStageDelayMs, 60 },
        { P::EarlyModDepthMs, 1.5 }, { P::EarlyFeedback, 0.8 },    { P::EarlyModRateHz, 0.2 },
        { P::LineCount, 12 },        { P::LateDiffusionOn, 1 },    { P::LateStages, 8 },
        { P::LineLengthMs, 250 },    { P::LineModDepthMs, 1 },     { P::LateStageDelayMs, 50 },
        { P::LateModDepthMs, 1 },    { P::LineDecaySeconds, 3 },   { P::LineModRateHz, 0.25 },
        { P::LateFeedback, 0.8 },    { P::LateModRateHz, 0.3 },    { P::LowShelfOn, 1 },
        { P::HighShelfOn, 1 },       { P::LowShelfHz, 200 },       { P::HighShelfHz, 5000 },
        { P::LowShelfDb, -3 },       { P::HighShelfDb, -4 },
    };
    for (const auto& [index, value] : settings)
        channel.SetParameter (index, value);
}

std::vector<float> run (ReverbChannel& channel, std::vector<float> x, int callLength = 256)
{
    for (int start = 0; start < (int) x.size(); start += callLength)
    {
        float* p = x.data() + start;
        channel.Process (p, p, std::min (callLength, (int) x.size() - start));
    }
    return x;
}

bool holdsSignal (const std::vector<float>& samples)
{
    return std::any_of (samples.begin(), samples.end(), [] (float v) { return v != 0.0f; });
}
} // namespace

TEST (ReverbChannel, OutputLevelsAtOrBelowMinus30dBAreSilent)
{
    struct Case
    {
        const char* name;
        double dryDb;
        float expectedDryGain;
    };
    const Case cases[] = { { "dry only", 0, 1.0f },
                           { "dry at -30 dB", -30, 0.0f },
                           { "dry at -6 dB", -6, (float) std::pow (10.0, -6.0 / 20.0) } };
    const auto x = channelNoise (6000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ReverbChannel channel (channelRate, ChannelLR::Left);
        voice (channel);
        channel.SetParameter (P::DryDb, c.dryDb);
        channel.SetParameter (P::EarlyDb, -30);
        channel.SetParameter (P::LateDb, -30);
        const auto y = run (channel, x);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_FLOAT_EQ (y[i], c.expectedDryGain * x[i]) << i;
    }
}

// With nothing but the early path open and no filtering, what enters is what comes out: inputs below about
// -90 dBFS never get in.
TEST (ReverbChannel, InputsBelowTheFloorNeverReachThePreDelay)
{
    struct Case
    {
        float level;
        float expected;
    };
    for (const auto& c : { Case { 3e-5f, 0.0f }, Case { -3e-5f, 0.0f }, Case { 4e-5f, 4e-5f }, Case { 0.5f, 0.5f } })
    {
        SCOPED_TRACE (c.level);
        ReverbChannel channel (channelRate, ChannelLR::Right);
        for (const auto index : { P::LowCutOn, P::HighCutOn, P::TapsOn, P::EarlyDiffusionOn, P::PreDelayMs })
            channel.SetParameter (index, 0);
        channel.SetParameter (P::DryDb, -30);
        channel.SetParameter (P::EarlyDb, 0);
        channel.SetParameter (P::LateDb, -30);
        const auto y = run (channel, std::vector<float> (64, c.level));
        for (float v : y)
            ASSERT_EQ (v, c.expected);
    }
}

TEST (ReverbChannel, ModulationSwitchesOffBelowItsThresholds)
{
    struct Case
    {
        int index;
        double depthMs;
        bool early, modulated;
    };
    const Case cases[] = {
        { P::EarlyModDepthMs, 0.5, true, false }, { P::EarlyModDepthMs, 0.51, true, true },
        { P::LateModDepthMs, 0.0, false, false }, { P::LateModDepthMs, 0.01, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.index << " at " << c.depthMs << " ms");
        ReverbChannel channel (channelRate, ChannelLR::Left);
        voice (channel);
        channel.SetParameter (c.index, c.depthMs);
        for (int stage = 0; stage < AllpassDiffuser::maxStages; ++stage)
        {
            const auto& diffuser = c.early ? channel.EarlyDiffuser() : channel.Line (stage).Diffuser();
            EXPECT_EQ (diffuser.Stage (stage).IsModulated(), c.modulated) << stage;
        }
    }
}

// An impulse through the lines alone, taken straight after their delays: each line's first echo arrives
// at full level divided by the square root of the line count.
TEST (ReverbChannel, LateSumIsScaledByTheRootOfTheLineCount)
{
    for (const int lines : { 1, 4, 12 })
    {
        SCOPED_TRACE (lines);
        ReverbChannel channel (channelRate, ChannelLR::Left);
        voice (channel);
        for (const auto index : { P::LowCutOn, P::HighCutOn, P::TapsOn, P::EarlyDiffusionOn, P::PostOutput,
                                  P::LineModDepthMs })
            channel.SetParameter (index, 0);
        channel.SetParameter (P::EarlyDb, -30);
        channel.SetParameter (P::LineCount, lines);

        std::vector<float> x (24000, 0.0f);
        x[0] = 1.0f;
        const auto y = run (channel, x);
        const auto first = std::find_if (y.begin(), y.end(), [] (float v) { return v != 0.0f; });
        ASSERT_NE (first, y.end());
        EXPECT_FLOAT_EQ (*first, 1.0f / std::sqrt ((float) lines));
        int shortest = channel.Line (0).Delay().Delay();
        for (int line = 1; line < lines; ++line)
            shortest = std::min (shortest, channel.Line (line).Delay().Delay());
        EXPECT_EQ (first - y.begin(), shortest);
        // Until the first echo has gone round its line again, every arrival is one line's at the same level.
        float peak = 0.0f;
        for (int i = 0; i < 2 * shortest + 1024; ++i)
            peak = std::max (peak, std::abs (y[(size_t) i]));
        EXPECT_FLOAT_EQ (peak, 1.0f / std::sqrt ((float) lines));
    }
}

// A switch that changes clears its own part and nothing else; set again unchanged it clears nothing.
TEST (ReverbChannel, EachSwitchClearsOnlyItsOwnBuffers)
{
    enum Part
    {
        taps,
        early,
        late
    };
    struct Case
    {
        const char* name;
        int index;
        Part cleared;
    };
    const Case cases[] = {
        { "taps", P::TapsOn, taps },
        { "early diffusion", P::EarlyDiffusionOn, early },
        { "late diffusion", P::LateDiffusionOn, late },
    };
    const auto holds = [] (const ReverbChannel& channel, Part part) {
        switch (part)
        {
            case taps: return holdsSignal (channel.Taps().Samples());
            case early: return holdsSignal (channel.EarlyDiffuser().Stage (0).Samples());
            case late: break;
        }
        for (int line = 0; line < ReverbChannel::maxLines; ++line)
            if (holdsSignal (channel.Line (line).Diffuser().Stage (0).Samples()))
                return true;
        return false;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ReverbChannel channel (channelRate, ChannelLR::Left);
        voice (channel);
        run (channel, channelNoise (12000));
        for (const auto part : { taps, early, late })
            ASSERT_TRUE (holds (channel, part));

        channel.SetParameter (c.index, 1); // unchanged
        for (const auto part : { taps, early, late })
            EXPECT_TRUE (holds (channel, part)) << "after an unchanged switch, part " << part;

        channel.SetParameter (c.index, 0);
        for (const auto part : { taps, early, late })
            EXPECT_EQ (holds (channel, part), part != c.cleared) << "part " << part;
    }
}

TEST (ReverbChannel, SeedsAndSideAloneDecideTheReverb)
{
    const auto x = channelNoise (20000);
    const auto render = [&x] (ChannelLR side) {
        ReverbChannel channel (channelRate, side);
        voice (channel);
        return run (channel, x);
    };
    const auto left = render (ChannelLR::Left);
    EXPECT_EQ (render (ChannelLR::Left), left);
    EXPECT_NE (render (ChannelLR::Right), left);

    // A cross seed of 1 gives both sides the same blend.
    const auto blended = [&x] (ChannelLR side) {
        ReverbChannel channel (channelRate, side);
        voice (channel);
        channel.SetParameter (P::CrossSeed, 1);
        return run (channel, x);
    };
    EXPECT_EQ (blended (ChannelLR::Left), blended (ChannelLR::Right));
}

// The lines' feedback rings start holding one longest call of zeros, so however the owner cuts its calls (up
// to that length) the loops keep one length and the tail stays the same.
TEST (ReverbChannel, TailDoesNotDependOnHowCallsAreCut)
{
    const auto x = channelNoise (48000, 3);
    ReverbChannel steady (channelRate, ChannelLR::Right, 1024);
    voice (steady);
    const auto reference = run (steady, x, 1024);

    ReverbChannel mixed (channelRate, ChannelLR::Right, 1024);
    voice (mixed);
    auto y = x;
    const int lengths[] = { 64, 64, 1024, 7, 500, 1, 1024, 333 };
    for (int start = 0, k = 0; start < (int) y.size(); ++k)
    {
        const int n = std::min (lengths[k % 8], (int) y.size() - start);
        mixed.Process (y.data() + start, y.data() + start, n);
        start += n;
    }
    EXPECT_EQ (y, reference);
    EXPECT_TRUE (holdsSignal (reference));
}

// A channel resting in a silent tail leaves out only what lies below its resting level: against one that never
// rests, a burst, its whole tail and a burst after the rest play the same within the reference renderings'
// rounding, 2e-6 (-114 dBFS). The rest comes some seconds into the tail, as the diffusers ring on.
TEST (ReverbChannel, RestingLeavesOutOnlyWhatLiesBelowItsLevel)
{
    ReverbChannel resting (channelRate, ChannelLR::Left, 256), running (channelRate, ChannelLR::Left, 256);
    for (auto* channel : { &resting, &running })
    {
        voice (*channel);
        channel->SetParameter (P::LineDecaySeconds, 0.5);
    }
    running.SetRestingLevel (0.0f);

    std::vector<float> x ((size_t) (14 * channelRate), 0.0f);
    const auto burst = channelNoise (4800, 5);
    for (const int at : { 0, 12 * channelRate })
        std::copy (burst.begin(), burst.end(), x.begin() + at);
    auto restingOut = x, runningOut = x;
    bool rested = false;
    // Calls of an odd length, so that rests begin and end between the modulation's updates.
    for (int start = 0; start < (int) x.size(); start += 333)
    {
        const int n = std::min (333, (int) x.size() - start);
        resting.Process (restingOut.data() + start, restingOut.data() + start, n);
        running.Process (runningOut.data() + start, runningOut.data() + start, n);
        rested = rested || resting.Resting();
        ASSERT_FALSE (running.Resting());
    }
    EXPECT_TRUE (rested);
    EXPECT_FALSE (resting.Resting());
    float worst = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
        worst = std::max (worst, std::abs (restingOut[i] - runningOut[i]));
    EXPECT_LT (worst, 2e-6f);
    EXPECT_TRUE (holdsSignal (std::vector<float> (restingOut.begin() + 12 * channelRate, restingOut.end())));
}
