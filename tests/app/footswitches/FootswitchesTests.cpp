#include "tests/app/UserFolderFixture.h"

#include "rig/services/AppSettings.h"

#include <gtest/gtest.h>

namespace
{
using Footswitches = testing_support::UserFolderTest;

TEST_F (Footswitches, TapTempoFromTheMeanOfTheLastIntervals)
{
    struct Case { const char* name; std::vector<double> taps; double bpm; };
    const Case cases[] = {
        { "steady half seconds", { 0.0, 0.5, 1.0, 1.5 }, 120.0 },
        { "only the last five taps count", { 0.0, 2.0, 2.25, 2.5, 2.75, 3.0 }, 240.0 },
        { "too fast is held at 300", { 0.0, 0.1, 0.2 }, 300.0 },
        { "a gap over two seconds starts a new series", { 0.0, 0.5, 3.0 }, 120.0 },
        { "the new series sets the tempo with its second tap", { 0.0, 0.5, 3.0, 3.4 }, 150.0 },
        { "a tap not after the last one starts again", { 5.0, 5.5, 5.5, 6.5 }, 60.0 },
        { "a gap of exactly two seconds still counts", { 0.0, 2.0 }, 30.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        p.tapTimes.clear();
        p.manualBpm = 99.0;
        p.useHostTempo = true;
        p.samplesProcessed = 4800;
        for (double t : c.taps)
            p.tapTempo (t);
        EXPECT_NEAR (p.manualBpm.load(), c.bpm, 1e-9);
        EXPECT_FALSE (p.useHostTempo.load());
        EXPECT_EQ (p.tapSample.load(), 4800);
    }
}

TEST_F (Footswitches, StompRowsToggleOrFollowTheSwitchWhenMomentary)
{
    auto& r = p.rig;
    auto* delay = r.slots[1][0][0].get();
    auto* hall = r.slots[1][0][1].get();
    r.assignFootswitch (0, delay->uid);
    r.assignFootswitch (1, hall->uid);
    r.footswitchMomentary[1] = true;
    r.scene = 3;

    p.pressFootswitch (0);
    EXPECT_FALSE (delay->on.load());
    EXPECT_FALSE (delay->sceneOn[3].load()) << "the current scene keeps the state";
    EXPECT_TRUE (delay->sceneOn[0].load());
    EXPECT_EQ (parameter ("fs1"), 0.0f);
    p.releaseFootswitch (0);
    EXPECT_FALSE (delay->on.load()) << "a toggle row ignores the release";
    p.pressFootswitch (0);
    EXPECT_TRUE (delay->on.load());

    hall->on = false;
    p.pressFootswitch (1);
    EXPECT_TRUE (hall->on.load());
    p.pressFootswitch (1);
    EXPECT_TRUE (hall->on.load()) << "a momentary row is on while held";
    p.releaseFootswitch (1);
    EXPECT_FALSE (hall->on.load());

    p.footMode = BrevoxProcessor::scene;
    hall->on = true;
    p.releaseFootswitch (1);
    EXPECT_TRUE (hall->on.load()) << "releases count only in stomp mode";
}

TEST_F (Footswitches, AFunctionOnlyRowPressedTwiceReturnsToItsOffValues)
{
    auto& r = p.rig;
    auto* delay = r.slots[1][0][0].get();
    auto* hall = r.slots[1][0][1].get();
    const int repeats = delay->type->paramIndex ("repeats");
    r.setFootswitchFunctions (4, {}, { { delay->uid, "repeats", 10.0f, 500.0f },
                                       { hall->uid, "", 0.0f, 1.0f },
                                       { delay->uid, "no-such-param", 0.0f, 1.0f },
                                       { 999, "", 0.0f, 1.0f } });
    setPlainParameter ("fs5", 0.0f);

    p.pressFootswitch (4);
    EXPECT_EQ (parameter ("fs5"), 1.0f);
    EXPECT_EQ (delay->value (repeats), 100.0f) << "held in the parameter's range";
    EXPECT_EQ (delay->sceneValues[0][(size_t) repeats].load(), 35.0f) << "scene values stay for the next scene change";
    EXPECT_TRUE (hall->on.load());

    p.pressFootswitch (4);
    EXPECT_EQ (parameter ("fs5"), 0.0f);
    EXPECT_EQ (delay->value (repeats), 10.0f);
    EXPECT_FALSE (hall->on.load());
    EXPECT_FALSE (hall->sceneOn[0].load());
}

TEST_F (Footswitches, SceneAndPresetModes)
{
    writePresets (16);
    const auto list = p.presets.getPresetList();

    p.footMode = BrevoxProcessor::scene;
    p.pressFootswitch (2);
    EXPECT_EQ (parameter ("snapshot"), 2.0f);
    p.pressFootswitch (6);
    p.pressFootswitch (11);
    EXPECT_EQ (parameter ("snapshot"), 2.0f) << "switches 7 to 12 select no scene";
    EXPECT_EQ (p.presets.getPresetChangeCount(), 0);

    p.setFootMode (BrevoxProcessor::preset);
    p.presets.stepPresetBank (1 - p.presets.getPresetBank());
    p.pressFootswitch (6);
    EXPECT_EQ (p.presets.getCurrentPresetFile(), list[14]);
    p.pressFootswitch (9);
    EXPECT_EQ (p.presets.getCurrentPresetFile(), list[15]);
    p.pressFootswitch (8);
    EXPECT_EQ (p.presets.getCurrentPresetFile(), list[14]);
    p.pressFootswitch (11);
    EXPECT_EQ (p.presets.getPresetBank(), 2);
    p.pressFootswitch (10);
    EXPECT_EQ (p.presets.getPresetBank(), 1);
    p.pressFootswitch (12);
    p.pressFootswitch (-1);
    EXPECT_EQ (p.presets.getCurrentPresetFile(), list[14]);

    // Entering preset mode shows the current preset's bank; the mode is kept in the settings at once.
    p.presets.stepPresetBank (0 - p.presets.getPresetBank());
    p.setFootMode (BrevoxProcessor::stomp);
    p.setFootMode (BrevoxProcessor::preset);
    EXPECT_EQ (p.presets.getPresetBank(), 1);
    EXPECT_EQ (rig::appSettings().getIntValue (rig::settingKeys::footMode), 2);
}

TEST_F (Footswitches, LabelsByFootMode)
{
    auto& r = p.rig;
    auto* capture = r.slots[0][0][0].get();
    auto* delay = r.slots[1][0][0].get();
    auto* hall = r.slots[1][0][1].get();
    capture->setLoadedFile (juce::File ("/captures/Lead.nam"));
    r.assignFootswitch (0, capture->uid);
    r.assignFootswitch (0, hall->uid);
    r.setFootswitchFunctions (1, {}, { { delay->uid, "repeats", 10.0f, 60.0f } });
    r.setFootswitchFunctions (2, {}, { { delay->uid, "", 0.0f, 0.0f } });
    r.setFootswitchFunctions (3, {}, { { 999, "", 0.0f, 1.0f } });
    r.sceneNames[1] = "Solo";

    EXPECT_EQ (p.footswitchLabel (0), "Lead +1");
    EXPECT_EQ (p.footswitchCategory (0), "Amplificadores NAM");
    EXPECT_EQ (p.footswitchStateText (0, true), "Lead + Hall");
    EXPECT_EQ (p.footswitchLabel (1), juce::String::fromUTF8 ("10% \xe2\x87\x84 60%"));
    EXPECT_EQ (p.footswitchBlockName (1), "Digital Delay");
    EXPECT_EQ (p.footswitchCategory (1), "Delay");
    EXPECT_EQ (p.footswitchLabel (2), juce::String::fromUTF8 ("\xe2\x80\x94 \xe2\x87\x84 \xe2\x80\x94"))
        << "a state with nothing to show";
    EXPECT_EQ (p.footswitchLabel (3), "") << "functions of blocks that are gone";
    EXPECT_EQ (p.footswitchLabel (12), "");

    p.setFootswitchName (1, "  Long repeats with a name longer than thirty-two  ");
    EXPECT_EQ (p.footswitchLabel (1), "Long repeats with a name longer ");
    p.setFootswitchName (1, "   ");
    EXPECT_EQ (p.footswitchLabel (1), juce::String::fromUTF8 ("10% \xe2\x87\x84 60%"));

    p.footMode = BrevoxProcessor::scene;
    EXPECT_EQ (p.footswitchLabel (0), "Cena A");
    EXPECT_EQ (p.footswitchLabel (1), "Solo");
    EXPECT_EQ (p.footswitchLabel (6), "");

    writePresets (9);
    p.footMode = BrevoxProcessor::preset;
    p.presets.stepPresetBank (1 - p.presets.getPresetBank());
    EXPECT_EQ (p.footswitchLabel (0), "P08");
    EXPECT_EQ (p.footswitchLabel (1), "");
    EXPECT_EQ (p.footswitchLabel (8), "");
}

TEST_F (Footswitches, NamesAreTrimmedAndCutTo32Characters)
{
    const auto fortyWithAccents = juce::String::fromUTF8 ("\xc3\x81") + juce::String::repeatedString ("x", 39);
    p.setSceneName (2, "  " + fortyWithAccents + " ");
    EXPECT_EQ (p.rig.sceneNames[2], fortyWithAccents.substring (0, 32));
    EXPECT_EQ (p.rig.sceneNames[2].length(), 32);
    p.setSceneName (6, "ignored");
    p.setSceneName (-1, "ignored");
    p.setFootswitchName (12, "ignored");
    for (const auto& name : p.rig.footswitchNames)
        EXPECT_TRUE (name.isEmpty());
}
} // namespace
