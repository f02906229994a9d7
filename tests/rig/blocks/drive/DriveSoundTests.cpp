#include "tests/rig/blocks/drive/DriveTesting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace drivetest;

// How the pedals answer a player's hands, measured on steady notes over whole periods once the filters
// have settled.
namespace
{
constexpr double noteHz = 220.0, partialHz = 3000.0;
constexpr int noteSamples = 24000, window = 9600;

struct Control
{
    const char* id;
    const char* param;
    std::vector<Setting> settings;
};

std::unique_ptr<rig::FxBlock> pedal (const Control& c, float knob)
{
    auto settings = c.settings;
    settings.push_back ({ c.param, knob });
    return makeDrive (c.id, settings);
}

double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (size_t i = x.size() - window; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / window);
}

// Harmonics 2 to 20 against the fundamental.
double distortion (const std::vector<float>& out)
{
    double harmonics = 0.0;
    for (int k = 2; k <= 20; ++k)
        harmonics += std::pow (amplitudeAt (out, k * noteHz, window), 2.0);
    return std::sqrt (harmonics) / amplitudeAt (out, noteHz, window);
}
} // namespace

// Drive is felt as a hard and a soft note (20 dB apart) coming out ever closer in level, and heard as
// harmonics on the hard note.
TEST (DriveSound, MoreDriveSqueezesSoftAndHardNotesTogether)
{
    const Control controls[] = {
        { "od_wanderer", "drive1", {} },
        { "od_wanderer", "gain2", { { "on1", 0 }, { "on2", 1 } } },
        { "od_kilt10", "gain", {} },
        { "od_kiltv2", "gain", { { "g1", 1 } } },
        { "od_benson", "gain", {} },
        { "od_glory", "drive", {} },
        { "od_moonshine", "drive", {} },
        { "od_protein", "bluedrive", {} },
        { "od_protein", "greendrive", { { "blueon", 0 }, { "greenon", 1 } } },
        { "boost_spark", "boost", {} },
        { "boost_ep", "gain", {} },
        { "boost_germanium", "volume", {} },
        { "boost_katana", "level", { { "mode", 1 } } },
    };
    for (const auto& c : controls)
    {
        SCOPED_TRACE (std::string (c.id) + " " + c.param);
        double previousSpread = 11.0;
        for (const float knob : { 0.0f, 5.0f, 10.0f })
        {
            const auto hard = run (*pedal (c, knob), sine (noteHz, 0.25f, noteSamples));
            const auto soft = run (*pedal (c, knob), sine (noteHz, 0.025f, noteSamples));
            const double spread = rms (hard) / rms (soft);
            EXPECT_LT (spread, previousSpread) << "at " << knob;
            previousSpread = spread;
        }
        const double cleanest = distortion (run (*pedal (c, 0), sine (noteHz, 0.25f, noteSamples)));
        EXPECT_GT (distortion (run (*pedal (c, 10), sine (noteHz, 0.25f, noteSamples))), 2.0 * cleanest);
    }
}

// A low note and a high partial at a quiet level: the tone controls move the partial against the note.
TEST (DriveSound, ToneControlsBrightenTheirPedal)
{
    std::vector<float> chord ((size_t) noteSamples);
    for (int i = 0; i < noteSamples; ++i)
        chord[(size_t) i] = 0.05f * (float) (std::sin (2.0 * M_PI * noteHz * i / 48000.0) + std::sin (2.0 * M_PI * partialHz * i / 48000.0));
    const auto brightness = [&] (const Control& c, float knob) {
        const auto out = run (*pedal (c, knob), chord);
        return amplitudeAt (out, partialHz, window) / amplitudeAt (out, noteHz, window);
    };

    const Control controls[] = {
        { "od_wanderer", "tone1", {} },
        { "od_wanderer", "treble2", { { "on1", 0 }, { "on2", 1 } } },
        { "od_kilt10", "tone", {} },
        { "od_kiltv2", "tone", { { "g2", 1 } } },
        { "od_benson", "treble", {} },
        { "od_glory", "tone", {} },
        { "od_moonshine", "tone", {} },
        { "od_protein", "bluetone", {} },
        { "od_protein", "greentone", { { "blueon", 0 }, { "greenon", 1 } } },
    };
    for (const auto& c : controls)
    {
        SCOPED_TRACE (std::string (c.id) + " " + c.param);
        EXPECT_LT (brightness (c, 0), brightness (c, 5) / 1.2);
        EXPECT_LT (brightness (c, 5), brightness (c, 10) / 1.2);
    }

    // The preamp's bass shelf works the other way; the boost's bright switch lifts the top.
    const Control bass { "od_benson", "bass", {} };
    EXPECT_GT (brightness (bass, 0), brightness (bass, 5) * 1.2);
    EXPECT_GT (brightness (bass, 5), brightness (bass, 10) * 1.2);
    const Control bright { "boost_ep", "bright", { { "gain", 10 } } };
    EXPECT_LT (brightness (bright, 0), brightness (bright, 1) / 1.15);
}
