#pragma once

#include "rig/model/Block.h"
#include "rig/model/BlockRegistry.h"
#include "tests/rig/blocks/Setting.h"

#include <cmath>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

// The oversampled blocks, the squeeze compressor, the choruses and the room, hall, plate and chamber reverbs
// rendered over a few settings, a sine and a pluck, in buffers of changing length, and thinned to every
// `keepEvery`th sample: what a rework of their inner loops must reproduce.
namespace referencetest
{
constexpr double sampleRate = 48000.0;
constexpr int renderLength = 2400;
constexpr int maxBlock = 128;
/** Buffer lengths in turn, odd ones among them, so a loop that assumes whole vectors or full buffers shows. */
constexpr int bufferLengths[] = { 64, 37, 128, 1, 90 };
/** The widest vector the blocks' loops use, in floats. */
constexpr int laneWidth = 8;
/** Coprime to the lane width and to the buffers' cycle of 320 samples, and small enough that the kept samples
    reach every lane and the last sample of each buffer in the cycle. */
constexpr int keepEvery = 7;
constexpr int keptPerChannel = (renderLength + keepEvery - 1) / keepEvery;

/** Whether the kept samples land on every lane of each buffer length and on each one's last sample. */
constexpr bool keptSamplesReachEveryLaneAndBufferEnd()
{
    constexpr int lengths = (int) std::size (bufferLengths);
    bool lanes[lengths][laneWidth] {}, ends[lengths] {};
    int start = 0;
    for (int turn = 0; start < renderLength; ++turn)
    {
        const int which = turn % lengths, n = std::min (bufferLengths[which], renderLength - start);
        for (int i = 0; i < n; ++i)
            if ((start + i) % keepEvery == 0)
            {
                lanes[which][i % laneWidth] = true;
                ends[which] = ends[which] || i == n - 1;
            }
        start += n;
    }
    for (int which = 0; which < lengths; ++which)
    {
        for (int lane = 0; lane < std::min (laneWidth, bufferLengths[which]); ++lane)
            if (! lanes[which][lane])
                return false;
        if (! ends[which])
            return false;
    }
    return true;
}
static_assert (keptSamplesReachEveryLaneAndBufferEnd(), "a fault in one vector lane or at a buffer's end would pass unseen");

using blocktest::Setting;

/** Which signals go in: a drive in stereo takes the sine left and the pluck right. */
enum class Feed
{
    stereoSineAndPluck,
    monoPluck,
    sineBothSides,
    pluckBothSides,
};

struct Case
{
    const char* typeId;
    const char* settingName;
    std::vector<Setting> settings;
    Feed feed;
};

// clang-format off
inline const std::vector<Case>& cases()
{
    static const std::vector<Case> table {
        { "od_wanderer", "defaults", {}, Feed::stereoSineAndPluck },
        { "od_wanderer", "defaults", {}, Feed::monoPluck },
        { "od_wanderer", "both channels, 2 first, plus", { { "on2", 1 }, { "gain2", 7 }, { "plus2", 1 }, { "order", 1 }, { "gain1", 1 }, { "drive1", 8 } }, Feed::stereoSineAndPluck },
        { "od_kilt10", "defaults", {}, Feed::stereoSineAndPluck },
        { "od_kilt10", "defaults", {}, Feed::monoPluck },
        { "od_kilt10", "both stages, cut", { { "g1", 1 }, { "g2", 1 }, { "cut", 1 }, { "gain", 9 }, { "tone", 8 } }, Feed::stereoSineAndPluck },
        { "od_kiltv2", "defaults", {}, Feed::stereoSineAndPluck },
        { "od_kiltv2", "defaults", {}, Feed::monoPluck },
        { "od_kiltv2", "fuzz only, dark", { { "g2", 1 }, { "gain", 2 }, { "tone", 2 } }, Feed::stereoSineAndPluck },
        { "od_benson", "defaults", {}, Feed::stereoSineAndPluck },
        { "od_benson", "defaults", {}, Feed::monoPluck },
        { "od_benson", "full gain", { { "gain", 10 }, { "treble", 8 }, { "bass", 2 }, { "master", 7 } }, Feed::stereoSineAndPluck },
        { "od_glory", "defaults", {}, Feed::stereoSineAndPluck },
        { "od_glory", "defaults", {}, Feed::monoPluck },
        { "od_glory", "high gain, high cut", { { "hicut", 1 }, { "gain", 1 }, { "drive", 9 }, { "tone", 2 } }, Feed::stereoSineAndPluck },
        { "od_moonshine", "defaults", {}, Feed::stereoSineAndPluck },
        { "od_moonshine", "defaults", {}, Feed::monoPluck },
        { "od_moonshine", "minus, blended", { { "gain", 1 }, { "blend", 40 }, { "drive", 8 }, { "tone", 8 } }, Feed::stereoSineAndPluck },
        { "od_protein", "defaults", {}, Feed::stereoSineAndPluck },
        { "od_protein", "defaults", {}, Feed::monoPluck },
        { "od_protein", "green heavy asymmetric", { { "greenon", 1 }, { "heavy", 1 }, { "asym", 1 }, { "lowcut", 1 }, { "hicut", 2 }, { "greendrive", 8 } }, Feed::stereoSineAndPluck },
        { "boost_spark", "defaults", {}, Feed::stereoSineAndPluck },
        { "boost_spark", "defaults", {}, Feed::monoPluck },
        { "boost_spark", "full boost", { { "boost", 10 } }, Feed::stereoSineAndPluck },
        { "boost_ep", "defaults", {}, Feed::stereoSineAndPluck },
        { "boost_ep", "defaults", {}, Feed::monoPluck },
        { "boost_ep", "bright, full gain", { { "bright", 1 }, { "gain", 10 } }, Feed::stereoSineAndPluck },
        { "boost_germanium", "defaults", {}, Feed::stereoSineAndPluck },
        { "boost_germanium", "defaults", {}, Feed::monoPluck },
        { "boost_germanium", "full volume", { { "volume", 10 } }, Feed::stereoSineAndPluck },
        { "boost_katana", "defaults", {}, Feed::stereoSineAndPluck },
        { "boost_katana", "defaults", {}, Feed::monoPluck },
        { "boost_katana", "high gain", { { "mode", 1 }, { "level", 8 } }, Feed::stereoSineAndPluck },
        { "amp_brit", "defaults", {}, Feed::sineBothSides },
        { "amp_brit", "defaults", {}, Feed::pluckBothSides },
        { "amp_brit", "cranked, dark", { { "volume", 10 }, { "treble", 2 }, { "bass", 9 }, { "cut", 7 }, { "master", 3 }, { "level", -6 } }, Feed::pluckBothSides },
        { "amp_twin", "defaults", {}, Feed::sineBothSides },
        { "amp_twin", "defaults", {}, Feed::pluckBothSides },
        { "amp_twin", "loud, scooped", { { "volume", 9 }, { "bright", 0 }, { "middle", 2 }, { "bass", 8 }, { "master", 10 } }, Feed::sineBothSides },
        { "comp_sp", "defaults", {}, Feed::stereoSineAndPluck },
        { "comp_sp", "hi, slow, all wet", { { "comp", 2 }, { "attack", 1 }, { "blend", 100 }, { "volume", 7 } }, Feed::monoPluck },
        { "mod_supreme", "defaults", {}, Feed::stereoSineAndPluck },
        { "mod_supreme", "vibrato, fast, deep", { { "vibrato", 1 }, { "speed", 9 }, { "depth", 10 } }, Feed::stereoSineAndPluck },
        { "mod_juliet", "defaults", {}, Feed::stereoSineAndPluck },
        { "rev_hall", "defaults", {}, Feed::stereoSineAndPluck },
        { "rev_hall", "arena, no pre-delay, wet", { { "size", 1 }, { "predelay", 0 }, { "mix", 100 }, { "mod", 100 }, { "mid", 90 } }, Feed::monoPluck },
        { "rev_room", "club, short pre-delay, wet", { { "size", 1 }, { "predelay", 1.5f }, { "mix", 100 }, { "diffusion", 20 } }, Feed::stereoSineAndPluck },
        { "rev_plate", "large, no pre-delay, mostly wet", { { "size", 1 }, { "predelay", 0 }, { "mix", 85 }, { "tone", 90 } }, Feed::pluckBothSides },
        { "rev_chamber", "tiles, no pre-delay, wet", { { "color", 3 }, { "predelay", 0 }, { "mix", 100 }, { "size", 10 } }, Feed::stereoSineAndPluck },
    };
    return table;
}
// clang-format on

/** How many channels of a case are kept: both when the two sides carry different signals. */
inline int keptChannels (const Case& c)
{
    return c.feed == Feed::stereoSineAndPluck ? 2 : 1;
}

inline std::string nameOf (const Case& c)
{
    static const char* const feeds[] = { "stereo sine | pluck", "mono pluck", "sine", "pluck" };
    return std::string (c.typeId) + " " + c.settingName + ", " + feeds[(int) c.feed];
}

inline float sine (int i)
{
    return 0.4f * (float) std::sin (2.0 * M_PI * 220.0 * i / sampleRate);
}

/** A low E string's harmonics under a fast decay, struck at the first sample. */
inline float pluck (int i)
{
    const double t = i / sampleRate;
    double x = 0.0;
    for (int h = 1; h <= 12; ++h)
        x += std::sin (2.0 * M_PI * 82.41 * h * t) / h * std::exp (-t * (8.0 + 4.0 * h));
    return (float) (0.6 * x);
}

/** The kept samples of the case's output: left, then right when both are kept. */
inline std::vector<float> render (const Case& c)
{
    const auto* type = rig::BlockRegistry::find (c.typeId);
    auto block = type->create();
    const bool stereoFeed = c.feed == Feed::stereoSineAndPluck;
    if (const int channels = type->paramIndex ("canais"); channels >= 0)
        block->setLiveValue (channels, c.feed == Feed::monoPluck ? 0.0f : 1.0f);
    for (const auto& s : c.settings)
        block->setLiveValue (type->paramIndex (s.id), s.value);
    block->prepare (sampleRate, maxBlock);

    const auto left = [&] (int i) { return c.feed == Feed::sineBothSides || stereoFeed ? sine (i) : pluck (i); };
    const auto right = [&] (int i) { return c.feed == Feed::sineBothSides ? sine (i) : pluck (i); };

    std::vector<std::vector<float>> kept ((size_t) keptChannels (c));
    juce::AudioBuffer<float> buffer (2, maxBlock);
    int start = 0;
    for (int turn = 0; start < renderLength; ++turn)
    {
        const int n = std::min (bufferLengths[turn % (int) std::size (bufferLengths)], renderLength - start);
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample (0, i, left (start + i));
            buffer.setSample (1, i, right (start + i));
        }
        block->process (buffer, n, { sampleRate, 120.0 });
        for (size_t ch = 0; ch < kept.size(); ++ch)
            for (int i = 0; i < n; ++i)
                if ((start + i) % keepEvery == 0)
                    kept[ch].push_back (buffer.getSample ((int) ch, i));
        start += n;
    }
    std::vector<float> series;
    for (const auto& channel : kept)
        series.insert (series.end(), channel.begin(), channel.end());
    return series;
}
} // namespace referencetest
