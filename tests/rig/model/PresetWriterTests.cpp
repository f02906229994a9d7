/*
 * Builds rigs in memory, hands each to rig::writePreset and inspects the var tree that comes back.
 * keysOf reduces an object to its property names, so one comparison catches a missing, an extra or
 * a misplaced key. The tests go from an untouched rig, through a rig with one footswitch colour,
 * to a rig with blocks, scenes, actions and an expression assignment. Types are asked for beside
 * values, because a var converts between number types without complaint. Nothing is written to
 * disk.
 */
#include "rig/model/PresetWriter.h"
#include "rig/model/Rig.h"

#include <gtest/gtest.h>

namespace
{
// The names come out in the order the properties were set, which is what makes the order testable.
// The var must hold an object, since the pointer is used unchecked.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    for (const auto& property : object.getDynamicObject()->getProperties())
        keys.add (property.name.toString());
    return keys;
}
} // namespace

// The three footswitch keys for functions, momentary and colours must be absent here; the next
// test makes them appear.
TEST (PresetWriter, NewRigWritesEveryKeyInOrderAndNoConditionalOnes)
{
    rig::Rig rig;
    const auto preset = rig::writePreset (rig);
    EXPECT_EQ (keysOf (preset), juce::StringArray ({ "format", "version", "name", "snapshot", "paths", "footswitch",
                                                     "footswitchNames", "expression", "scenes", "input", "output" }));
    EXPECT_EQ (preset["format"].toString(), "Tarvolen preset");
    // The cast below would also accept 2.0, so the stored type is checked by itself.
    EXPECT_TRUE (preset["version"].isInt());
    EXPECT_EQ ((int) preset["version"], 2);
    EXPECT_EQ (preset["name"].toString(), "Novo preset");
    EXPECT_TRUE (preset["snapshot"].isInt());

    ASSERT_EQ (preset["paths"].size(), 2);
    for (int p = 0; p < 2; ++p)
    {
        const auto& path = preset["paths"][p];
        EXPECT_EQ (keysOf (path), juce::StringArray ({ "split", "merge", "levelA", "levelB", "panA", "panB", "phaseB",
                                                       "muteA", "muteB", "splitType", "balance", "toB", "crossover",
                                                       "blocks" }));
        EXPECT_TRUE (path["split"].isInt());
        EXPECT_TRUE (path["levelA"].isDouble());
        EXPECT_TRUE (path["phaseB"].isBool());
        EXPECT_TRUE (path["splitType"].isInt());
        EXPECT_EQ ((double) path["crossover"], 500.0);
        // A var that is no array also has size 0, so the size alone would not prove that an empty
        // list was written.
        EXPECT_TRUE (path["blocks"].isArray());
        EXPECT_EQ (path["blocks"].size(), 0);
    }
    ASSERT_EQ (preset["footswitch"].size(), 12);
    ASSERT_EQ (preset["footswitchNames"].size(), 12);
    for (int f = 0; f < 12; ++f)
    {
        EXPECT_EQ (preset["footswitch"][f].size(), 0);
        EXPECT_TRUE (preset["footswitchNames"][f].isString());
    }
    ASSERT_EQ (preset["expression"].size(), 2);
    EXPECT_EQ (preset["expression"][0].size(), 0);
    ASSERT_EQ (preset["scenes"].size(), 6);
    EXPECT_EQ (preset["scenes"][0].toString(), "");

    EXPECT_EQ (keysOf (preset["input"]), juce::StringArray ({ "gate", "threshold", "release", "range" }));
    EXPECT_EQ ((double) preset["input"]["threshold"], -60.0);
    EXPECT_EQ (keysOf (preset["output"]),
               juce::StringArray ({ "routeL", "routeR", "balance", "width", "level", "invertL", "invertR" }));
    EXPECT_TRUE (preset["output"]["routeR"].isInt());
    EXPECT_EQ ((double) preset["output"]["width"], 100.0);
}

// Colour, function and momentary lists come together: setting one colour brings the other two,
// filled with false and empty lists.
TEST (PresetWriter, OneColourBringsAllThreeConditionalKeys)
{
    rig::Rig rig;
    rig.setFootswitchColour (3, 0xff36d9e0);
    const auto preset = rig::writePreset (rig);
    EXPECT_EQ (keysOf (preset), juce::StringArray ({ "format", "version", "name", "snapshot", "paths", "footswitch",
                                                     "footswitchNames", "footswitchFunctions", "footswitchMomentary",
                                                     "footswitchColours", "expression", "scenes", "input", "output" }));
    for (int f = 0; f < 12; ++f)
    {
        // Colours are hexadecimal strings without prefix or leading zeros, so an unset colour is
        // "0" and 255 below is "ff".
        EXPECT_EQ (preset["footswitchColours"][f].toString(), f == 3 ? "ff36d9e0" : "0");
        EXPECT_EQ (preset["footswitchMomentary"][f], juce::var (false));
        EXPECT_TRUE (preset["footswitchFunctions"][f].isArray());
        EXPECT_EQ (preset["footswitchFunctions"][f].size(), 0);
    }
    rig.setFootswitchColour (3, 255);
    EXPECT_EQ (rig::writePreset (rig)["footswitchColours"][3].toString(), "ff");
}

TEST (PresetWriter, BlocksFollowLanesAndCarryTheirScenes)
{
    rig::Rig rig;
    // Added first but in row 1, while the next block sits in row 0 of the same path: the lane
    // decides the order written, not the order of adding.
    auto* parallel = rig.addBlock ({ 1, 1, 3 }, "test_gain");
    auto* main = rig.addBlock ({ 1, 0, 6 }, "test_plain");
    // Scene 4 of parameter 1, which is "mix", the second key of params; it is read back below as
    // mix[4].
    parallel->setSceneValue (4, 1, 12.5f);
    parallel->setSceneOn (2, false);
    parallel->setLiveValue (1, 99.0f); // an unsaved live edit is not written
    rig.setScene (2);
    rig.setFootswitchFunctions (0, rig.footswitch (0).uids, { { 77, "mix", 0.25f, 0.75f } });
    rig.assignExpression (1, parallel->uid(), "freq", 0.1f, 0.9f);

    const auto preset = rig::writePreset (rig);
    EXPECT_EQ ((int) preset["snapshot"], 2);
    EXPECT_EQ (preset["paths"][0]["blocks"].size(), 0);
    const auto& blocks = preset["paths"][1]["blocks"];
    ASSERT_EQ (blocks.size(), 2);
    EXPECT_EQ (blocks[0]["uid"], juce::var (main->uid()));
    const auto& written = blocks[1];
    EXPECT_EQ (keysOf (written), juce::StringArray ({ "type", "uid", "row", "col", "on", "params" }));
    EXPECT_EQ (written["type"].toString(), "test_gain");
    EXPECT_EQ ((int) written["row"], 1);
    EXPECT_EQ ((int) written["col"], 3);
    EXPECT_EQ (written["on"][2], juce::var (false));
    EXPECT_EQ (written["on"][3], juce::var (true));
    EXPECT_EQ (keysOf (written["params"]), juce::StringArray ({ "gain", "mix", "freq", "mode", "bright" }));
    const auto& mix = written["params"]["mix"];
    ASSERT_EQ (mix.size(), 6);
    EXPECT_EQ ((double) mix[4], 12.5);
    // A scene that was not set keeps 50, and the live 99 does not show in it.
    EXPECT_EQ ((double) mix[0], 50.0);

    // An action whose block is gone is written as it stands.
    const auto& action = preset["footswitchFunctions"][0][0];
    EXPECT_EQ (keysOf (action), juce::StringArray ({ "uid", "param", "off", "on" }));
    EXPECT_EQ ((int) action["uid"], 77);
    EXPECT_EQ ((double) action["on"], 0.75);
    const auto& assign = preset["expression"][1][0];
    EXPECT_EQ (keysOf (assign), juce::StringArray ({ "uid", "param", "min", "max" }));
    // 0.1f widened to double is about 0.1000000015, so comparing with the double 0.1 would fail.
    EXPECT_EQ ((double) assign["min"], (double) 0.1f);

    // The "file" key appears only once a block has a file, between "col" and "on".
    main->setLoadedFile (juce::File ("/captures/Amp Crunch.nam"));
    // Held by value because the preset is a temporary; the copied var shares the block's object
    // and keeps it alive.
    const auto withFile = rig::writePreset (rig)["paths"][1]["blocks"][0];
    EXPECT_EQ (keysOf (withFile), juce::StringArray ({ "type", "uid", "row", "col", "file", "on", "params" }));
    EXPECT_EQ (withFile["file"].toString(), "/captures/Amp Crunch.nam");
}
