/*
 * Checks the display text and the 0 to 1 range that a parameter's spec gives, and the titles of
 * the categories. The format tests fill in a bare spec and compare the whole text, so spacing,
 * sign, decimals and rounding all count. Choices and toggles are set on top of a unit that would
 * print something else.
 */
#include "rig/model/ParamSpec.h"
#include "rig/model/BlockType.h"

#include <gtest/gtest.h>

namespace
{
// The range holds every value in the table below, so only the unit decides the text.
rig::ParamSpec withUnit (const char* unit)
{
    rig::ParamSpec spec;
    spec.min = -1.0e6f;
    spec.max = 1.0e6f;
    spec.unit = unit;
    return spec;
}
} // namespace

TEST (ParamSpec, FormatsEveryUnit)
{
    struct Case
    {
        const char* unit;
        float value;
        const char* expected;
    };
    // Decimals are picked before rounding: 9999.5 Hz is still below 10 kHz, so it prints two. The
    // sign also comes from the unrounded value: 0.04 dB is +0.0, while 0 has no sign. Halves go to
    // the even number: 10.5 gives 10, 11.5 gives 12.
    const Case cases[] = {
        { "Hz", 440.0f, "440 Hz" },     { "Hz", 1500.0f, "1.50 kHz" },   { "Hz", 12000.0f, "12.0 kHz" },
        { "Hz", 9999.5f, "10.00 kHz" }, { "Hz", 5.0f, "5.00 Hz" },       { "Hz", 10.5f, "10 Hz" },
        { "Hz", 11.5f, "12 Hz" },       { "ms", 250.0f, "250 ms" },      { "ms", 1500.0f, "1.50 s" },
        { "ms", 2.5f, "2.5 ms" },       { "s", 2.5f, "2.5 s" },          { "s", 12.5f, "12.5 s" },
        { "s", 20.0f, "20 s" },         { "dB", 3.0f, "+3.0 dB" },       { "dB", 0.0f, "0.0 dB" },
        { "dB", -6.0f, "-6.0 dB" },     { "dB", 0.04f, "+0.0 dB" },      { "dBu", 12.0f, "+12.0 dBu" },
        { "st", 0.3f, "+0 st" },        { "st", -12.0f, "-12 st" },      { "st", 7.0f, "+7 st" },
        { "%", 50.0f, "50%" },          { "x", 4.0f, "4.0:1" },          { "knob", 5.0f, "5.0" },
        { "", 0.5f, "0.50" },           { "Volts", 0.5f, "0.50" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.unit) + " " + juce::String (c.value));
        EXPECT_EQ (withUnit (c.unit).format (c.value), juce::String (c.expected));
    }
}

TEST (ParamSpec, ChoicesAndTogglesWinOverTheUnit)
{
    auto choice = withUnit ("Hz");
    // The value is rounded to an index and held within the list: 2.7 becomes 3, then 2, the last
    // choice.
    choice.choices = { "A", "B", "C" };
    EXPECT_EQ (choice.format (1.5f), "C");
    EXPECT_EQ (choice.format (2.7f), "C");
    EXPECT_EQ (choice.format (-1.0f), "A");
    EXPECT_EQ (choice.format (0.4f), "A");

    auto toggle = withUnit ("dB");
    toggle.toggle = true;
    EXPECT_EQ (toggle.format (1.0f), "On");
    EXPECT_EQ (toggle.format (0.5f), "Off");
    EXPECT_EQ (toggle.format (0.0f), "Off");
}

TEST (ParamSpec, RangeSkewsAroundAStrictlyInnerCentre)
{
    rig::ParamSpec freq;
    freq.min = 20.0f;
    freq.max = 20000.0f;
    freq.centre = 1000.0f;
    EXPECT_NEAR (freq.range().convertFrom0to1 (0.5f), 1000.0f, 0.05f);
    EXPECT_NEAR (freq.range().convertFrom0to1 (0.0f), 20.0f, 1e-3f);
    EXPECT_NEAR (freq.range().convertFrom0to1 (1.0f), 20000.0f, 0.1f);

    // A centre of 0 lies outside the range, so the mapping is linear with its middle at (20 +
    // 20000) / 2 = 10010.
    freq.centre = 0.0f;
    EXPECT_NEAR (freq.range().convertFrom0to1 (0.5f), 10010.0f, 0.01f);

    rig::ParamSpec choice;
    choice.choices = { "A", "B", "C", "D" };
    EXPECT_EQ (choice.range().end, 3.0f);
    EXPECT_EQ (choice.range().interval, 1.0f);

    rig::ParamSpec toggle;
    toggle.toggle = true;
    // A toggle ends at 1 whatever its max says.
    toggle.max = 7.0f;
    EXPECT_EQ (toggle.range().end, 1.0f);
    EXPECT_EQ (toggle.range().interval, 1.0f);
}

TEST (Category, NamesAllTwelveAndNothingElse)
{
    const char* titles[] = { "Amplificadores", "Amplificadores NAM", "Compressor", "Delay",
                             "Equalizacao",    "Gabinetes",          "Resposta ao impulso",
                             "Modulacao",      "Overdrive",          "Pitch",
                             "Reverb",         "Utilitarios" };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (rig::categoryName (static_cast<rig::Category> (i)), titles[i]);
    // One past either end gives empty text.
    EXPECT_EQ (rig::categoryName (static_cast<rig::Category> (12)), "");
    EXPECT_EQ (rig::categoryName (static_cast<rig::Category> (-1)), "");
}
