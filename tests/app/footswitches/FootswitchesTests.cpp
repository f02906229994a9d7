/*
 * Drives the processor's footswitches as a player or an editing view would, and checks the effect
 * on the rig's blocks, the host parameters, the preset library and the saved settings. What a
 * press does depends on the foot mode: it switches the row's blocks and functions, selects a
 * scene, or loads a preset and steps through presets and banks. The later tests cover what the
 * views read back, the limits on names, edits to a row and the handing over of an assignment
 * request.
 */
#include "tests/app/UserFolderFixture.h"

#include "services/settings/AppSettings.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets a new fixture, and so a new processor with its starting rig on cleared settings.
// The reference can be bound here because the base class, which owns the processor, is built
// first.
struct Footswitches : testing_support::UserFolderTest
{
    tv::Footswitches& f = p.parts().footswitches;
};

TEST_F (Footswitches, StompRowsToggleOrFollowTheSwitchWhenMomentary)
{
    auto& r = p.parts().rig;
    auto* delay = r.blockAt ({ 1, 0, 0 });
    auto* hall = r.blockAt ({ 1, 0, 1 });
    r.assignFootswitch (0, delay->uid());
    r.assignFootswitch (1, hall->uid());
    r.setFootswitchMomentary (1, true);
    // Scene 3 is made current so that a change stored there can be told apart from scene 0, which
    // must keep its own state.
    r.setScene (3);

    f.pressFootswitch (0);
    EXPECT_FALSE (delay->isOn());
    EXPECT_FALSE (delay->isOnInScene (3)) << "the current scene keeps the state";
    EXPECT_TRUE (delay->isOnInScene (0));
    // Rows count from 0 and their parameters from 1, so row 0 is "fs1" and row 4 is "fs5".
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
    // The block has to be on before this release, or a release that wrongly counted would change
    // nothing and go unnoticed.
    hall->setLiveOn (true);
    f.releaseFootswitch (1);
    EXPECT_TRUE (hall->isOn()) << "releases count only in stomp mode";
}

TEST_F (Footswitches, AFunctionOnlyRowPressedTwiceReturnsToItsOffValues)
{
    auto& r = p.parts().rig;
    auto* delay = r.blockAt ({ 1, 0, 0 });
    auto* hall = r.blockAt ({ 1, 0, 1 });
    const int repeats = delay->type().paramIndex ("repeats");
    // Each function holds a block uid, a parameter id, the off value and the on value; an empty id
    // stands for the block's own on/off switch. The last two entries name a missing parameter and
    // a missing block, and must be skipped without stopping the others.
    r.setFootswitchFunctions (4, {}, { { delay->uid(), "repeats", 10.0f, 500.0f },
                                       { hall->uid(), "", 0.0f, 1.0f },
                                       { delay->uid(), "no-such-param", 0.0f, 1.0f },
                                       { 999, "", 0.0f, 1.0f } });
    // The row has functions but no blocks of its own, so its parameter tells which way the next
    // press goes. Starting from 0 makes the first press the "on" one.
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
    // Switching a block is stored in the scene as well, unlike the value of repeats, which left
    // scene 0 at its 35.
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
    // The bank is moved by a difference, so subtracting the current bank from the wanted one lands
    // on bank 1 from any start.
    p.parts().presets.stepPresetBank (1 - p.parts().presets.getPresetBank());
    f.pressFootswitch (6);
    // A bank holds eight presets, so switch 6 in bank 1 loads index 1 * 8 + 6 = 14. Switches 8 and
    // 9 step to the previous and next preset, 10 and 11 to the previous and next bank.
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), list[14]);
    f.pressFootswitch (9);
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), list[15]);
    f.pressFootswitch (8);
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), list[14]);
    f.pressFootswitch (11);
    // Stepping the bank only changes which presets the switches offer; the current one stays
    // loaded, as the last check of list[14] confirms.
    EXPECT_EQ (p.parts().presets.getPresetBank(), 2);
    f.pressFootswitch (10);
    EXPECT_EQ (p.parts().presets.getPresetBank(), 1);
    f.pressFootswitch (12);
    f.pressFootswitch (-1);
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), list[14]);

    // Entering preset mode shows the current preset's bank; the mode is kept in the settings at once.
    p.parts().presets.stepPresetBank (0 - p.parts().presets.getPresetBank());
    // Leaving preset mode first makes the next call a real entry into it, which must bring the
    // bank from 0 back to 14 / 8 = 1.
    f.setFootMode (tv::Footswitches::stomp);
    f.setFootMode (tv::Footswitches::preset);
    EXPECT_EQ (p.parts().presets.getPresetBank(), 1);
    EXPECT_EQ (services::appSettings().getIntValue (services::settingKeys::footMode), 2);
}

TEST_F (Footswitches, LabelsAreHandedOutAsWhatTheyAreMadeOf)
{
    // The words are put together by the views (FootswitchTextsTests); here, what they are made of.
    using Label = tv::Footswitches::Label;
    using Part = tv::Footswitches::StatePart;
    auto& r = p.parts().rig;
    auto* capture = r.blockAt ({ 0, 0, 0 });
    auto* delay = r.blockAt ({ 1, 0, 0 });
    auto* hall = r.blockAt ({ 1, 0, 1 });
    const int repeats = delay->type().paramIndex ("repeats");
    r.assignFootswitch (0, capture->uid());
    // A second assignment to the same row adds a block and keeps the first, so row 0 ends up with
    // two.
    r.assignFootswitch (0, hall->uid());
    r.setFootswitchFunctions (1, {}, { { delay->uid(), "repeats", 10.0f, 60.0f }, { delay->uid(), "", 0.0f, 1.0f } });
    r.setFootswitchFunctions (3, {}, { { 999, "", 0.0f, 1.0f } });
    r.setFootswitchFunctions (4, {}, { { delay->uid(), "no_such_param", 0.0f, 1.0f } });
    r.setSceneName (1, "Solo");

    // others counts further blocks, not further functions: row 1 has two functions on the same
    // delay and so 0 others.
    const struct { const char* name; int row; Label::Kind kind; const rig::Block* first; int others; } rows[] = {
        { "own blocks", 0, Label::blocks, capture, 1 },
        { "functions of one block", 1, Label::stateSwitch, delay, 0 },
        { "no row", 2, Label::none, nullptr, 0 },
        { "functions of blocks that are gone", 3, Label::none, nullptr, 0 },
        // The block is there, so the row shows it, though the function drives nothing and has no state to show.
        { "a function whose block lacks its parameter", 4, Label::stateSwitch, delay, 0 },
        { "beyond the rows", 12, Label::none, nullptr, 0 },
    };
    for (const auto& c : rows)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (f.footswitchLabel (c.row).kind, c.kind);
        EXPECT_EQ (f.namedBlocks (c.row).first, c.first);
        EXPECT_EQ (f.namedBlocks (c.row).others, c.others);
    }
    EXPECT_TRUE (f.footswitchState (4, true).empty());
    EXPECT_FALSE (f.hasAssignment (4)) << "it drives nothing";
    EXPECT_EQ (f.footswitchCategory (0), "Amplificadores NAM");
    EXPECT_EQ (f.footswitchCategory (1), "Delay");

    const auto on = f.footswitchState (1, true);
    // Asserted rather than expected, because the lines below index both parts.
    ASSERT_EQ (on.size(), 2u);
    EXPECT_EQ (on[0].kind, Part::value);
    // Compares addresses: the part points at the entry in the block type's own parameter list, not
    // at a copy.
    EXPECT_EQ (on[0].param, &delay->type().params[(size_t) repeats]);
    EXPECT_EQ (on[0].amount, 60.0f);
    EXPECT_EQ (on[1].kind, Part::blockOn);
    EXPECT_EQ (on[1].block, delay);
    ASSERT_EQ (f.footswitchState (1, false).size(), 1u) << "a block switched off shows nothing";
    EXPECT_EQ (f.footswitchState (0, true).size(), 2u);
    EXPECT_TRUE (f.footswitchState (0, false).empty());

    f.setFootswitchName (1, "  Long repeats with a name longer than thirty-two  ");
    EXPECT_EQ (f.footswitchLabel (1).kind, Label::name);
    // The name is trimmed first and cut to 32 characters afterwards, so the space at the cut stays
    // at the end.
    EXPECT_EQ (f.footswitchLabel (1).text, "Long repeats with a name longer ");
    // A name of spaces trims to nothing, which removes the custom name and brings back the label
    // made from the functions.
    f.setFootswitchName (1, "   ");
    EXPECT_EQ (f.footswitchLabel (1).kind, Label::stateSwitch);

    f.setFootMode (tv::Footswitches::scene);
    EXPECT_EQ (f.footswitchLabel (0).kind, Label::scene);
    EXPECT_EQ (f.footswitchLabel (0).text, "") << "shown by its letter";
    EXPECT_EQ (f.footswitchLabel (1).text, "Solo");
    EXPECT_EQ (f.footswitchLabel (1).index, 1);
    EXPECT_EQ (f.footswitchLabel (6).kind, Label::none);

    writePresets (9);
    f.setFootMode (tv::Footswitches::preset);
    p.parts().presets.stepPresetBank (1 - p.parts().presets.getPresetBank());
    EXPECT_EQ (f.footswitchLabel (0).kind, Label::name);
    // Bank 1 starts at index 8, the last of the nine presets. The text is the name inside the
    // file, "P08", not the file name "p08".
    EXPECT_EQ (f.footswitchLabel (0).text, "P08");
    EXPECT_EQ (f.footswitchLabel (1).kind, Label::none) << "no preset at that place";
    EXPECT_EQ (f.footswitchLabel (8).kind, Label::none);
}

TEST_F (Footswitches, NamesAreTrimmedAndCutTo32Characters)
{
    // One two-byte character and 39 plain ones: 40 characters in 41 bytes, which shows that the
    // limit counts characters and not bytes.
    const auto fortyWithAccents = juce::String::fromUTF8 ("\xc3\x81") + juce::String::repeatedString ("x", 39);
    f.setSceneName (2, "  " + fortyWithAccents + " ");
    EXPECT_EQ (p.parts().rig.customSceneName (2), fortyWithAccents.substring (0, 32));
    EXPECT_EQ (p.parts().rig.customSceneName (2).length(), 32);
    // Scenes run from 0 to 5 and rows from 0 to 11. Numbers outside are dropped, and the loop
    // below makes sure that none of these names landed on a row.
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
    r.assignFootswitch (4, delay->uid());
    f.setFootswitch (4, true);
    EXPECT_TRUE (f.hasAssignment (4));
    EXPECT_FALSE (f.hasAssignment (5));
    EXPECT_FALSE (f.hasAssignment (12));

    // The state is read before the edit: on, so the new block is switched on with it.
    hall->setLiveOn (false);
    f.setFootswitchFunctions (4, { delay->uid(), hall->uid() }, {});
    EXPECT_EQ (r.footswitch (4).uids, (std::vector<int> { delay->uid(), hall->uid() }));
    EXPECT_TRUE (hall->isOn());
    EXPECT_EQ (parameter ("fs5"), 1.0f);

    // A row that switched nothing goes off whatever its parameter said.
    f.setFootswitch (5, true);
    // The edit also applies the row's state to its new functions: the hall, switched on through
    // row 4 above, receives the off value here.
    f.setFootswitchFunctions (5, {}, { { hall->uid(), "", 0.0f, 1.0f } });
    EXPECT_EQ (parameter ("fs6"), 0.0f);
    EXPECT_FALSE (hall->isOn());

    f.setMomentary (4, true);
    EXPECT_TRUE (r.footswitch (4).momentary);
    EXPECT_FALSE (delay->isOn()) << "released at once";
    f.setMomentary (4, false);
    EXPECT_FALSE (r.footswitch (4).momentary);

    f.setFootswitchColour (4, 0xff36d9e0);
    EXPECT_EQ (r.footswitch (4).colour, 0xff36d9e0u);
    // Switched on again so that clearing has something to release; otherwise "fs5" could be 0
    // already.
    f.setFootswitch (4, true);
    f.clearFootswitch (4);
    EXPECT_TRUE (r.footswitch (4).uids.empty());
    EXPECT_EQ (r.footswitch (4).colour, 0u);
    EXPECT_EQ (parameter ("fs5"), 0.0f);
}

TEST_F (Footswitches, AnAssignmentRequestOpensTheStageViewInStompModeAndIsTakenOnce)
{
    // Starting in another mode shows that the request itself changes to stomp mode.
    f.setFootMode (tv::Footswitches::preset);
    EXPECT_FALSE (f.isStageViewOpen());
    f.requestAssign (2, 7, "mix");
    EXPECT_EQ (f.getFootMode(), tv::Footswitches::stomp);
    EXPECT_TRUE (f.isStageViewOpen());

    const auto taken = f.takePendingAssign();
    EXPECT_EQ (taken.row, 2);
    EXPECT_EQ (taken.uid, 7);
    EXPECT_EQ (taken.param, "mix");
    // Taking the request empties it, and row and uid of -1 mean that none is waiting, so the same
    // request cannot be acted on twice.
    EXPECT_EQ (f.takePendingAssign().row, -1);

    f.requestAssign (3, 8, {});
    f.forgetPendingAssign();
    EXPECT_EQ (f.takePendingAssign().uid, -1);
    f.showStageView (false);
    EXPECT_FALSE (f.isStageViewOpen());
}
} // namespace
