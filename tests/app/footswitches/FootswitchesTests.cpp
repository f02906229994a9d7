#include "tests/app/UserFolderFixture.h"

#include "rig/services/AppSettings.h"

#include <gtest/gtest.h>

namespace
{
struct Footswitches : testing_support::UserFolderTest
{
    tv::Footswitches& f = p.parts().footswitches;
};

TEST_F (Footswitches, StompRowsToggleOrFollowTheSwitchWhenMomentary)
{
    auto& r = p.parts().rig;
    auto* delay = r.blockAt ({ 1, 0, 0 });
    auto* hall = r.blockAt ({ 1, 0, 1 });
    r.assignFootswitch (0, delay->uid);
    r.assignFootswitch (1, hall->uid);
    r.setFootswitchMomentary (1, true);
    r.setScene (3);

    f.pressFootswitch (0);
    EXPECT_FALSE (delay->isOn());
    EXPECT_FALSE (delay->isOnInScene (3)) << "the current scene keeps the state";
    EXPECT_TRUE (delay->isOnInScene (0));
    EXPECT_EQ (parameter ("fs1"), 0.0f);
    f.releaseFootswitch (0);
    EXPECT_FALSE (delay->isOn()) << "a toggle row ignores the release";
    f.pressFootswitch (0);
    EXPECT_TRUE (delay->isOn());

    hall->setLiveOn (false);
    f.pressFootswitch (1);
    EXPECT_TRUE (hall->isOn());
    f.pressFootswitch (1);
    EXPECT_TRUE (hall->isOn()) << "a momentary row is on while held";
    f.releaseFootswitch (1);
    EXPECT_FALSE (hall->isOn());

    f.setFootMode (tv::Footswitches::scene);
    hall->setLiveOn (true);
    f.releaseFootswitch (1);
    EXPECT_TRUE (hall->isOn()) << "releases count only in stomp mode";
}

TEST_F (Footswitches, AFunctionOnlyRowPressedTwiceReturnsToItsOffValues)
{
    auto& r = p.parts().rig;
    auto* delay = r.blockAt ({ 1, 0, 0 });
    auto* hall = r.blockAt ({ 1, 0, 1 });
    const int repeats = delay->type->paramIndex ("repeats");
    r.setFootswitchFunctions (4, {}, { { delay->uid, "repeats", 10.0f, 500.0f },
                                       { hall->uid, "", 0.0f, 1.0f },
                                       { delay->uid, "no-such-param", 0.0f, 1.0f },
                                       { 999, "", 0.0f, 1.0f } });
    setPlainParameter ("fs5", 0.0f);

    f.pressFootswitch (4);
    EXPECT_EQ (parameter ("fs5"), 1.0f);
    EXPECT_EQ (delay->value (repeats), 100.0f) << "held in the parameter's range";
    EXPECT_EQ (delay->sceneValue (0, repeats), 35.0f) << "scene values stay for the next scene change";
    EXPECT_TRUE (hall->isOn());

    f.pressFootswitch (4);
    EXPECT_EQ (parameter ("fs5"), 0.0f);
    EXPECT_EQ (delay->value (repeats), 10.0f);
    EXPECT_FALSE (hall->isOn());
    EXPECT_FALSE (hall->isOnInScene (0));
}

TEST_F (Footswitches, SceneAndPresetModes)
{
    writePresets (16);
    const auto list = p.parts().presets.getPresetList();

    f.setFootMode (tv::Footswitches::scene);
    f.pressFootswitch (2);
    EXPECT_EQ (parameter ("snapshot"), 2.0f);
    f.pressFootswitch (6);
    f.pressFootswitch (11);
    EXPECT_EQ (parameter ("snapshot"), 2.0f) << "switches 7 to 12 select no scene";
    EXPECT_EQ (p.parts().presets.getPresetChangeCount(), 0);

    f.setFootMode (tv::Footswitches::preset);
    p.parts().presets.stepPresetBank (1 - p.parts().presets.getPresetBank());
    f.pressFootswitch (6);
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), list[14]);
    f.pressFootswitch (9);
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), list[15]);
    f.pressFootswitch (8);
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), list[14]);
    f.pressFootswitch (11);
    EXPECT_EQ (p.parts().presets.getPresetBank(), 2);
    f.pressFootswitch (10);
    EXPECT_EQ (p.parts().presets.getPresetBank(), 1);
    f.pressFootswitch (12);
    f.pressFootswitch (-1);
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), list[14]);

    // Entering preset mode shows the current preset's bank; the mode is kept in the settings at once.
    p.parts().presets.stepPresetBank (0 - p.parts().presets.getPresetBank());
    f.setFootMode (tv::Footswitches::stomp);
    f.setFootMode (tv::Footswitches::preset);
    EXPECT_EQ (p.parts().presets.getPresetBank(), 1);
    EXPECT_EQ (rig::appSettings().getIntValue (rig::settingKeys::footMode), 2);
}

TEST_F (Footswitches, LabelsByFootMode)
{
    auto& r = p.parts().rig;
    auto* capture = r.blockAt ({ 0, 0, 0 });
    auto* delay = r.blockAt ({ 1, 0, 0 });
    auto* hall = r.blockAt ({ 1, 0, 1 });
    capture->setLoadedFile (juce::File ("/captures/Lead.nam"));
    r.assignFootswitch (0, capture->uid);
    r.assignFootswitch (0, hall->uid);
    r.setFootswitchFunctions (1, {}, { { delay->uid, "repeats", 10.0f, 60.0f } });
    r.setFootswitchFunctions (2, {}, { { delay->uid, "", 0.0f, 0.0f } });
    r.setFootswitchFunctions (3, {}, { { 999, "", 0.0f, 1.0f } });
    r.setSceneName (1, "Solo");

    EXPECT_EQ (f.footswitchLabel (0), "Lead +1");
    EXPECT_EQ (f.footswitchCategory (0), "Amplificadores NAM");
    EXPECT_EQ (f.footswitchStateText (0, true), "Lead + Hall");
    EXPECT_EQ (f.footswitchLabel (1), juce::String::fromUTF8 ("10% \xe2\x87\x84 60%"));
    EXPECT_EQ (f.footswitchBlockName (1), "Digital Delay");
    EXPECT_EQ (f.footswitchCategory (1), "Delay");
    EXPECT_EQ (f.footswitchLabel (2), juce::String::fromUTF8 ("\xe2\x80\x94 \xe2\x87\x84 \xe2\x80\x94"))
        << "a state with nothing to show";
    EXPECT_EQ (f.footswitchLabel (3), "") << "functions of blocks that are gone";
    r.setFootswitchFunctions (4, {}, { { delay->uid, "no_such_param", 0.0f, 1.0f } });
    EXPECT_EQ (f.footswitchLabel (4), "") << "a function whose block lacks its parameter";
    EXPECT_FALSE (f.hasAssignment (4));
    EXPECT_EQ (f.footswitchLabel (12), "");

    f.setFootswitchName (1, "  Long repeats with a name longer than thirty-two  ");
    EXPECT_EQ (f.footswitchLabel (1), "Long repeats with a name longer ");
    f.setFootswitchName (1, "   ");
    EXPECT_EQ (f.footswitchLabel (1), juce::String::fromUTF8 ("10% \xe2\x87\x84 60%"));

    f.setFootMode (tv::Footswitches::scene);
    EXPECT_EQ (f.footswitchLabel (0), "Cena A");
    EXPECT_EQ (f.footswitchLabel (1), "Solo");
    EXPECT_EQ (f.footswitchLabel (6), "");

    writePresets (9);
    f.setFootMode (tv::Footswitches::preset);
    p.parts().presets.stepPresetBank (1 - p.parts().presets.getPresetBank());
    EXPECT_EQ (f.footswitchLabel (0), "P08");
    EXPECT_EQ (f.footswitchLabel (1), "");
    EXPECT_EQ (f.footswitchLabel (8), "");
}

TEST_F (Footswitches, NamesAreTrimmedAndCutTo32Characters)
{
    const auto fortyWithAccents = juce::String::fromUTF8 ("\xc3\x81") + juce::String::repeatedString ("x", 39);
    f.setSceneName (2, "  " + fortyWithAccents + " ");
    EXPECT_EQ (p.parts().rig.customSceneName (2), fortyWithAccents.substring (0, 32));
    EXPECT_EQ (p.parts().rig.customSceneName (2).length(), 32);
    f.setSceneName (6, "ignored");
    f.setSceneName (-1, "ignored");
    f.setFootswitchName (12, "ignored");
    for (int row = 0; row < rig::Rig::numFootswitches; ++row)
        EXPECT_TRUE (p.parts().rig.footswitch (row).name.isEmpty());
}

TEST_F (Footswitches, EditsOfARowKeepItsStateAndAMomentaryOrClearedRowIsReleased)
{
    auto& r = p.parts().rig;
    auto* delay = r.blockAt ({ 1, 0, 0 });
    auto* hall = r.blockAt ({ 1, 0, 1 });
    r.assignFootswitch (4, delay->uid);
    f.setFootswitch (4, true);
    EXPECT_TRUE (f.hasAssignment (4));
    EXPECT_FALSE (f.hasAssignment (5));
    EXPECT_FALSE (f.hasAssignment (12));

    // The state is read before the edit: on, so the new block is switched on with it.
    hall->setLiveOn (false);
    f.setFootswitchFunctions (4, { delay->uid, hall->uid }, {});
    EXPECT_EQ (r.footswitch (4).uids, (std::vector<int> { delay->uid, hall->uid }));
    EXPECT_TRUE (hall->isOn());
    EXPECT_EQ (parameter ("fs5"), 1.0f);

    // A row that switched nothing goes off whatever its parameter said.
    f.setFootswitch (5, true);
    f.setFootswitchFunctions (5, {}, { { hall->uid, "", 0.0f, 1.0f } });
    EXPECT_EQ (parameter ("fs6"), 0.0f);
    EXPECT_FALSE (hall->isOn());

    f.setMomentary (4, true);
    EXPECT_TRUE (r.footswitch (4).momentary);
    EXPECT_FALSE (delay->isOn()) << "released at once";
    f.setMomentary (4, false);
    EXPECT_FALSE (r.footswitch (4).momentary);

    f.setFootswitchColour (4, 0xff36d9e0);
    EXPECT_EQ (r.footswitch (4).colour, 0xff36d9e0u);
    f.setFootswitch (4, true);
    f.clearFootswitch (4);
    EXPECT_TRUE (r.footswitch (4).uids.empty());
    EXPECT_EQ (r.footswitch (4).colour, 0u);
    EXPECT_EQ (parameter ("fs5"), 0.0f);
}

TEST_F (Footswitches, AnAssignmentRequestOpensTheStageViewInStompModeAndIsTakenOnce)
{
    f.setFootMode (tv::Footswitches::preset);
    EXPECT_FALSE (f.isStageViewOpen());
    f.requestAssign (2, 7, "mix");
    EXPECT_EQ (f.getFootMode(), tv::Footswitches::stomp);
    EXPECT_TRUE (f.isStageViewOpen());

    const auto taken = f.takePendingAssign();
    EXPECT_EQ (taken.row, 2);
    EXPECT_EQ (taken.uid, 7);
    EXPECT_EQ (taken.param, "mix");
    EXPECT_EQ (f.takePendingAssign().row, -1);

    f.requestAssign (3, 8, {});
    f.forgetPendingAssign();
    EXPECT_EQ (f.takePendingAssign().uid, -1);
    f.showStageView (false);
    EXPECT_FALSE (f.isStageViewOpen());
}
} // namespace
