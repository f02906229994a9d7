/*
 * Checks the graphic equalisers at two levels: the gains that designGraphicGains works out from a
 * layout, slider values and a rate, and the sound of whole blocks built by type id. layoutOf joins
 * the two, giving the layout whose bands and range belong to the block under test. Blocks keep
 * state between runs, so each measurement starts from a new one.
 */
#include "rig/blocks/eq/GraphicEq.h"
#include "tests/rig/blocks/SineThrough.h"
#include "tests/rig/blocks/TailTypes.h"

#include <gtest/gtest.h>

using tailtest::makeBlock;
using tailtest::set;

namespace
{
// An id that matches none of the first three gets kMark, so a new type needs its own branch here
// as well as an entry in graphicTypes.
const rig::GraphicLayout& layoutOf (const char* typeId)
{
    // As a juce::String the id is compared by its text; two const char* would compare addresses.
    const juce::String id (typeId);
    return id == "eq_10" ? rig::kTen : id == "eq_6" ? rig::kSix : id == "eq_7" ? rig::kSeven : rig::kMark;
}

const char* const graphicTypes[] = { "eq_10", "eq_6", "eq_7", "eq_mark" };
} // namespace

TEST (GraphicEq, SlidersAtZeroDesignNothingAndPassTheSignal)
{
    for (const auto* id : graphicTypes)
    {
        SCOPED_TRACE (id);
        auto block = makeBlock (id);
        // Past the fade-in, the output is the input itself at every frequency.
        const auto input = [] (int i) {
            const auto x = (float) std::sin (i * 0.37) * 0.3f;
            return std::pair<float, float> { x, x };
        };
        const auto out = tailtest::run (*block, 4096, input);
        for (const auto gain : rig::designGraphicGains (layoutOf (id), {}, 48000.0).gains)
            EXPECT_EQ (gain, 0.0f);
        for (int i = 2048; i < 4096; ++i)
            ASSERT_EQ (out.getSample (0, i), input (i).first) << i;
    }
}

TEST (GraphicEq, OneBandAtFullBoostMeetsItsCentreAndSparesTheOthers)
{
    struct Case
    {
        const char* id;
        int band;
        double centreDb;
    };
    const Case cases[] = {
        { "eq_10", 5, 12.21 }, { "eq_6", 3, 18.72 }, { "eq_7", 3, 15.54 }, { "eq_mark", 2, 12.58 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto& layout = layoutOf (c.id);
        for (int band = 0; band < (int) layout.bands.size(); ++band)
        {
            SCOPED_TRACE (layout.bands[(size_t) band]);
            auto block = makeBlock (c.id);
            set (*block, ("b" + juce::String (c.band)).toRawUTF8(), layout.range);
            // Measured at every band centre in turn: the raised band must land within 0.05 dB of
            // its figure, while the others may move by up to 0.6 dB.
            const double gain = blocktest::sineGainDb (*block, layout.bands[(size_t) band]);
            EXPECT_NEAR (gain, band == c.band ? c.centreDb : 0.0, band == c.band ? 0.05 : 0.6);
        }
    }
}

TEST (GraphicEq, DesignGainsNeverPassTwiceTheRange)
{
    // Alternating full sliders make neighbours pull against each other, which drives the design
    // gains furthest; with a range of 18 dB the limit is 36 dB.
    const std::array<float, rig::GraphicDesign::maxBands> sliders { 18, -18, 18, -18, 18, -18 };
    const auto gains = rig::designGraphicGains (rig::kSix, sliders, 48000.0).gains;
    for (int band = 0; band < 6; ++band)
    {
        SCOPED_TRACE (band);
        EXPECT_LE (std::abs (gains[(size_t) band]), 36.0f);
        // Only the inner bands, with an opposed neighbour on both sides, must sit exactly on the
        // limit.
        if (band >= 1 && band <= 4)
        {
            EXPECT_EQ (gains[(size_t) band], band % 2 == 0 ? 36.0f : -36.0f);
        }
    }
}

TEST (GraphicEq, BandsTooCloseToNyquistStayFlat)
{
    struct Case
    {
        double rate;
        // The expected points are twice the bands less one: 9 bands give 17, 10 give 19.
        int bands, points;
    };
    // The 16 kHz band of "eq_10" needs a rate above 35.6 kHz.
    const Case cases[] = { { 32000.0, 9, 17 }, { 44100.0, 10, 19 }, { 48000.0, 10, 19 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        std::array<float, rig::GraphicDesign::maxBands> sliders {};
        for (int band = 0; band < 10; ++band)
            sliders[(size_t) band] = band % 2 == 0 ? 6.0f : -3.0f;
        sliders[9] = 12.0f;
        const auto design = rig::designGraphicGains (rig::kTen, sliders, c.rate);
        EXPECT_EQ (design.activeBands, c.bands);
        EXPECT_EQ (design.points, c.points);
        if (c.bands == 9)
        {
            EXPECT_EQ (design.gains[9], 0.0f);
        }
        else
        {
            EXPECT_GT (design.gains[9], 6.0f);
        }

        // The block designs at its own rate: a band it cannot use leaves the output as it is whatever its slider.
        const auto output = [&] (float topSlider) {
            auto block = makeBlock ("eq_10", c.rate);
            for (int band = 0; band < 10; ++band)
                set (*block, ("b" + juce::String (band)).toRawUTF8(), band == 9 ? topSlider : sliders[(size_t) band]);
            const auto out = tailtest::run (*block, 4096, tailtest::impulse(), 256, { c.rate, 120.0 });
            return std::vector<float> (out.getReadPointer (0), out.getReadPointer (0) + out.getNumSamples());
        };
        // Both sides are booleans: at 32 kHz the two outputs must match sample for sample, at the
        // higher rates they must differ.
        EXPECT_EQ (output (12.0f) == output (0.0f), c.bands == 9);
    }
}

// The level and gain add up on the output; that moving them costs no design shows in the equaliser benchmark.
TEST (GraphicEq, LevelAndGainAddUp)
{
    auto flat = makeBlock ("eq_10");
    set (*flat, "level", -6.0f);
    set (*flat, "gain", 3.0f);
    EXPECT_NEAR (blocktest::sineGainDb (*flat, 700.0), -3.0, 0.01);
}
