/*
 * Checks the holders of single live settings, each built from a rigSetting entry that supplies its
 * default and, for a level, its range. A float setting corrects what is written to it, while
 * whole-number and on/off settings store it unchanged. The last test follows choices from JSON
 * text through readPreset into a rig's path mixes and output settings.
 */
#include "rig/model/LiveSetting.h"
#include "rig/model/PresetReader.h"
#include "rig/model/Rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (LiveSetting, ALevelIsHeldToItsRangeAndNotANumberIsTheDefault)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        // A double, because the range has to be applied before narrowing: 1.0e300 is far beyond
        // the largest float, about 3.4e38.
        double written;
        float expected;
    };
    // The output width: 0 to 200, default 100.
    const Case cases[] = {
        { "inside the range", 140.5, 140.5f },
        { "the top itself", 200.0, 200.0f },
        { "above the top", 200.5, 200.0f },
        { "below the bottom", -3.0, 0.0f },
        { "a double beyond any float is the top, not an infinity", 1.0e300, 200.0f },
        { "not a number", std::nan (""), 100.0f },
        { "plus infinity", inf, 100.0f },
        { "minus infinity", -inf, 100.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::LiveSetting<float> width { rig::rigSetting::outWidth };
        // A new setting already stands at 100, the answer expected for values that are not finite;
        // moving it to 50 first makes an ignored write show.
        width.set (50.0);
        width.set (c.written);
        EXPECT_EQ (width.get(), c.expected);
    }
}

TEST (LiveSetting, StartsAtAndResetsToTheDefaultAndKeepsAChoiceAsWritten)
{
    rig::LiveSetting<float> threshold { rig::rigSetting::gateThreshold };
    rig::LiveSetting<int> route { rig::rigSetting::outRouteR };
    rig::LiveSetting<bool> gate { rig::rigSetting::gateOn };
    EXPECT_EQ (threshold.get(), -60.0f);
    EXPECT_EQ (route.get(), 1);
    EXPECT_FALSE (gate.get());

    threshold.set (-12.0);
    route.set (9); // no such route: kept, the output stage treats it
    gate.set (true);
    EXPECT_EQ (threshold.get(), -12.0f);
    EXPECT_EQ (route.get(), 9);
    EXPECT_TRUE (gate.get());
    route.set (-4);
    EXPECT_EQ (route.get(), -4);

    threshold.reset();
    route.reset();
    gate.reset();
    EXPECT_EQ (threshold.get(), -60.0f);
    EXPECT_EQ (route.get(), 1);
    EXPECT_FALSE (gate.get());
}

TEST (LiveSetting, APresetsChoicesAreKeptAsRead)
{
    juce::var preset;
    ASSERT_TRUE (juce::JSON::parse (R"({"paths": [{"splitType": 9}, {"splitType": -2}],
                                        "output": {"routeL": 7, "routeR": 2.9}})", preset).wasOk());
    rig::Rig rig;
    // An empty message means the reader accepted the preset, out-of-range choices included.
    EXPECT_EQ (rig::readPreset (rig, preset).portuguese(), "");
    EXPECT_EQ (rig.pathMix (0).splitType.get(), 9);
    EXPECT_EQ (rig.pathMix (1).splitType.get(), -2);
    EXPECT_EQ (rig.ioSettings().outRouteL.get(), 7);
    // The fraction is cut off, not rounded: 2.9 is read as 2.
    EXPECT_EQ (rig.ioSettings().outRouteR.get(), 2);
}
