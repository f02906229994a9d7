/*
 * Runs a whole processor and checks its preset library from outside: how preset files are listed,
 * named, stepped through, saved and loaded, and what the rig, the parameters and the status show
 * afterwards. Tests write small JSON files into the preset folder, call the library through
 * `p.parts()` and compare. A preset whose block files are not where it says does not land inside
 * the load call, so those tests pump the message loop until `waitingPresetName()` is empty. The
 * folder listing is kept for a second, so the order of writes and list requests matters.
 */
#include "services/files/SafeFiles.h"
#include "tests/app/UserFolderFixture.h"
#include "tests/rig/model/MessageLoop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace
{
using testing_support::FileSizeLimit;
using PresetLibrary = testing_support::UserFolderTest;

// The bank is index / 8 + 1, padded to two digits, and the letter is 'A' + index % 8. Index 15
// gives bank 2 and remainder 7, so "02H"; 800 gives bank 101, which shows that two digits are a
// minimum. A negative index has no code and shows dashes.
TEST (PresetCode, BankNumberAndLetter)
{
    struct Case { int index; const char* code; };
    const Case cases[] = { { 0, "01A" }, { 7, "01H" }, { 8, "02A" }, { 9, "02B" }, { 15, "02H" }, { 800, "101A" }, { -1, "--" } };
    for (const auto& c : cases)
        EXPECT_EQ (tv::PresetLibrary::presetCode (c.index), juce::String (c.code)) << c.index;
}

TEST_F (PresetLibrary, AnEmptyFolderHasNothingToStepTo)
{
    p.parts().presets.stepPreset (1);
    p.parts().presets.stepPreset (-1);
    p.parts().presets.selectPresetIndex (0);
    // With no presets there is still one bank, 0 / 8 + 1, so a step wraps from bank 0 back to bank
    // 0.
    p.parts().presets.stepPresetBank (1);
    EXPECT_EQ (p.parts().presets.getPresetChangeCount(), 0);
    EXPECT_EQ (p.parts().presets.getCurrentPresetIndex(), -1);
    EXPECT_FALSE (p.parts().presets.isCurrentPreset (juce::File())) << "a rig from no file is no preset's";
    EXPECT_EQ (p.parts().presets.getPresetBank(), 0);
    EXPECT_EQ (p.parts().rig.getName(), "Novo preset");
}

TEST_F (PresetLibrary, ListHoldsTheJsonFilesSortedIgnoringCaseAndIsReReadAfterASecondOrASave)
{
    writePreset ("b.json", "{}");
    // The extension counts in either case; c.txt below is left out for its extension.
    writePreset ("A.JSON", "{}");
    writePreset ("c.txt", "{}");
    writePreset (".hidden.json", "{}");
    // A folder keeps out of the list even when its name ends like a preset's.
    tv::PresetLibrary::presetFolder().getChildFile ("folder.json").createDirectory();

    juce::StringArray names;
    for (const auto& f : p.parts().presets.getPresetList())
        names.add (f.getFileName());
    // The dot sorts before the letters, and ignoring case puts A.JSON before b.json. A hidden file
    // is listed like the others.
    EXPECT_EQ (names.joinIntoString (","), ".hidden.json,A.JSON,b.json");
    EXPECT_EQ (p.parts().presets.getUnnamedPresetCount(), 0);

    // Written behind the library's back, so only a fresh reading of the folder can find it. The
    // request that follows must come within a second of the first one above to meet the kept list
    // of three.
    writePreset ("a2.json", "{}");
    EXPECT_EQ (p.parts().presets.getPresetList().size(), 3) << "the list is kept for a second";
    ASSERT_TRUE (p.parts().presets.savePreset (tv::PresetLibrary::presetFolder().getChildFile ("z.json")).isEmpty());
    // Five are the first three, a2.json, which the kept list had missed, and the z.json just
    // saved.
    EXPECT_EQ (p.parts().presets.getPresetList().size(), 5) << "a save makes the next request read the folder";
}

TEST_F (PresetLibrary, BanksOfEightWrapAroundOneBankMoreThanTheFullOnes)
{
    // Sixteen presets fill banks 0 and 1 exactly; 16 / 8 + 1 makes three banks, so the empty bank
    // 2 can be reached as well.
    writePresets (16);
    // Stepping by the difference lands on bank 2 from whichever bank the library starts in.
    p.parts().presets.stepPresetBank (2 - p.parts().presets.getPresetBank());
    p.parts().presets.stepPresetBank (1);
    EXPECT_EQ (p.parts().presets.getPresetBank(), 0);
    p.parts().presets.stepPresetBank (-1);
    EXPECT_EQ (p.parts().presets.getPresetBank(), 2);
    p.parts().presets.stepPresetBank (-1);
    EXPECT_EQ (p.parts().presets.getPresetBank(), 1);
}

TEST_F (PresetLibrary, SteppingWrapsAndStartsAtAnEndWhenTheCurrentFileIsNotListed)
{
    writePresets (10);
    const auto list = p.parts().presets.getPresetList();

    // Restoring an empty state with a file only sets which file is current. This one lies outside
    // the preset folder, so the list holds no position to step from and a step forward starts at
    // the first preset.
    p.parts().presets.restore ({}, juce::File ("/elsewhere/mine.json"));
    p.parts().presets.stepPreset (1);
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), list[0]);
    EXPECT_EQ (p.parts().rig.getName(), "P00");

    // With no current file a step back starts at the other end, at index 9, whose bank is 9 / 8 =
    // 1.
    p.parts().presets.restore ({}, juce::File());
    p.parts().presets.stepPreset (-1);
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), list[9]);
    EXPECT_EQ (p.parts().presets.getPresetBank(), 1) << "a load moves to its preset's bank";
    p.parts().presets.stepPreset (1);
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), list[0]);
    EXPECT_EQ (p.parts().presets.getPresetBank(), 0);
    p.parts().presets.stepPreset (-1);
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), list[9]);

    p.parts().presets.restore ({}, list[4]);
    EXPECT_EQ (p.parts().presets.getCurrentPresetIndex(), 4);
    EXPECT_TRUE (p.parts().presets.isCurrentPreset (list[4]));
    EXPECT_FALSE (p.parts().presets.isCurrentPreset (list[5]));
    // The same path in capitals is another file only where juce::File compares paths by case, as
    // on Linux; this expectation belongs to such a platform.
    p.parts().presets.restore ({}, juce::File (list[4].getFullPathName().toUpperCase()));
    EXPECT_EQ (p.parts().presets.getCurrentPresetIndex(), -1) << "another file where case matters";
    EXPECT_FALSE (p.parts().presets.isCurrentPreset (list[4])) << "another file where case matters";

    const int loads = p.parts().presets.getPresetChangeCount();
    // Ten is one past the last index and -1 lies before the first. Neither is wrapped as a step
    // would be: selecting takes an index as it is or does nothing.
    p.parts().presets.selectPresetIndex (10);
    p.parts().presets.selectPresetIndex (-1);
    EXPECT_EQ (p.parts().presets.getPresetChangeCount(), loads) << "indices outside the list load nothing";
    p.parts().presets.selectPresetIndex (7);
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), list[7]);
}

TEST_F (PresetLibrary, DisplayNamesComeFromTheFilesAndTheCurrentRig)
{
    const auto named = writePreset ("a.json", "{\"name\": \"Crunch\", \"paths\": []}");
    const auto unnamed = writePreset ("b.json", "{\"name\": \"\", \"paths\": []}");
    const juce::Time stamp (2021, 5, 1, 12, 0);
    // A fixed time lets the test rewrite the file later and put the same time back, so that the
    // library sees no change.
    unnamed.setLastModificationTime (stamp);
    writePreset ("c.json", "not json");
    EXPECT_EQ (p.parts().presets.presetDisplayName (0), "Crunch");
    // An empty name in the file, and below it a file that does not parse, both fall back to the
    // file name without its extension.
    EXPECT_EQ (p.parts().presets.presetDisplayName (1), "b");
    EXPECT_EQ (p.parts().presets.presetDisplayName (2), "c");
    EXPECT_EQ (p.parts().presets.presetDisplayName (3), "");
    EXPECT_EQ (p.parts().presets.presetDisplayName (-1), "");

    // A changed file is read again; one whose time stayed is not.
    unnamed.replaceWithText ("{\"name\": \"Never read\", \"paths\": []}");
    // The rewrite changed the file's time; putting the old one back makes the library go on with
    // the name it has kept, which shows that it compares times and not contents.
    unnamed.setLastModificationTime (stamp);
    EXPECT_EQ (p.parts().presets.presetDisplayName (1), "b");
    named.replaceWithText ("{\"name\": \"Lead\", \"paths\": []}");
    // This time is older than the one the file had, so a changed time is enough for a new reading;
    // it need not be a later one.
    named.setLastModificationTime (juce::Time (2020, 1, 1, 0, 0));
    EXPECT_EQ (p.parts().presets.presetDisplayName (0), "Lead");

    ASSERT_TRUE (p.parts().presets.loadPreset (named).isEmpty());
    // The file still says "Lead". For the current preset the name comes from the rig, so an
    // unsaved rename shows in the list too.
    p.parts().rig.setName ("Renamed on stage");
    EXPECT_EQ (p.parts().presets.presetDisplayName (0), "Renamed on stage");
}

// A rename on the stage shows at once wherever the preset is named, also once it is no longer the current one,
// and on a file system whose clock shows no change (a coarse one, or a write within the same moment).
TEST_F (PresetLibrary, ARenamedPresetIsNamedSoEverywhereAtOnce)
{
    const auto renamed = writePreset ("acdc.json", "{\"name\": \"Back in Black\", \"paths\": []}");
    const auto other = writePreset ("b.json", "{\"name\": \"Clean\", \"paths\": []}");
    const juce::Time stamp (2021, 5, 1, 12, 0);
    // The time is pinned before the library first reads the name, and the same time is set again
    // after the rename.
    renamed.setLastModificationTime (stamp);
    ASSERT_TRUE (p.parts().presets.loadPreset (other).isEmpty());
    // Not only a check: this reads the old name from the file while another preset is current, so
    // the library has a name for this time stamp that the rename must replace.
    ASSERT_EQ (p.parts().presets.presetDisplayName (0), "Back in Black");
    ASSERT_TRUE (p.parts().presets.loadPreset (renamed).isEmpty());

    ASSERT_TRUE (p.parts().presets.renamePreset (renamed, "AC/DC: Back").isEmpty());
    // The file's time is now the one under which the old name was read. A rename that relied on
    // the time to have the file read again would bring "Back in Black" back.
    renamed.setLastModificationTime (stamp);
    EXPECT_EQ (p.parts().presets.presetDisplayName (0), "AC/DC: Back");
    // While the renamed preset is current its name could come from the rig. Making the other one
    // current leaves only what the library keeps for the file.
    ASSERT_TRUE (p.parts().presets.loadPreset (other).isEmpty());
    EXPECT_EQ (p.parts().presets.presetDisplayName (0), "AC/DC: Back");
    EXPECT_EQ (p.parts().presets.displayNameOf (renamed), "AC/DC: Back");
    EXPECT_EQ (services::readJsonFile (renamed)["name"].toString(), "AC/DC: Back");
}

TEST_F (PresetLibrary, SavedReloadedAndSavedAgainIsByteIdentical)
{
    auto& r = p.parts().rig;
    // The settings that follow each take another way through the JSON: an assigned block, a
    // parameter function with two values, a momentary switch, a scene name outside ASCII, a scene
    // value with decimals and a switch that is on.
    const int delay = r.blockAt ({ 1, 0, 0 })->uid();
    r.assignFootswitch (0, delay);
    r.setFootswitchFunctions (3, {}, { { delay, "repeats", 10.0f, 60.0f } });
    r.setFootswitchMomentary (3, true);
    r.setSceneName (2, juce::String::fromUTF8 ("Sol\xc3\xb3"));
    r.blockAt ({ 1, 0, 0 })->setSceneValue (4, 0, 123.456f);
    p.parts().footswitches.setFootswitch (3, true);

    const auto first = tv::PresetLibrary::presetFolder().getChildFile ("First Take.json");
    EXPECT_TRUE (p.parts().presets.savePreset (first).isEmpty());
    EXPECT_EQ (p.parts().status.text(), "Preset salvo: First Take.json");
    EXPECT_EQ (r.getName(), "First Take") << "a new file names the rig";
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), first);

    const auto text = first.loadFileAsString();
    // The two saves are compared as raw bytes, so a difference in line ends or number formatting
    // counts as well as one in the values.
    juce::MemoryBlock before, after;
    first.loadFileAsData (before);
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    EXPECT_NE ((juce::uint8) text[0], 0xef) << "no byte-order mark";

    // A second processor has nothing of the first one's rig in memory, so whatever it writes back
    // must have come through the file.
    BrevoxProcessor reloaded;
    ASSERT_TRUE (reloaded.parts().presets.loadPreset (first).isEmpty());
    EXPECT_EQ (reloaded.parts().presets.getPresetChangeCount(), 1);
    // Rows count from 0 in the rig and from 1 in the parameter names, so row 3, switched on above,
    // is "fs4".
    EXPECT_EQ (reloaded.parts().parameters.getRawParameterValue ("fs4")->load(), 1.0f);
    reloaded.parts().rig.setName ("Kept");
    ASSERT_TRUE (reloaded.parts().presets.savePreset (first).isEmpty());
    EXPECT_EQ (reloaded.parts().rig.getName(), "Kept") << "saving over the current file keeps the rig's name";

    // The name is part of the file. It was changed to "Kept" for the check above and must be set
    // back, or the bytes would differ for that reason alone.
    reloaded.parts().rig.setName ("First Take");
    ASSERT_TRUE (reloaded.parts().presets.savePreset (first).isEmpty());
    first.loadFileAsData (after);
    EXPECT_EQ (before, after);
}

TEST_F (PresetLibrary, AFailedSaveKeepsTheOldFileAndTheRigAndSaysWhy)
{
    const auto kept = tv::PresetLibrary::presetFolder().getChildFile ("Kept.json");
    ASSERT_TRUE (p.parts().presets.savePreset (kept).isEmpty());
    const auto saved = kept.loadFileAsString();
    // The rig must differ from what was saved, or a file overwritten by mistake would read the
    // same as one left alone.
    p.parts().rig.removeBlock ({ 1, 0, 1 });

    const auto other = tv::PresetLibrary::presetFolder().getChildFile ("Other.json");
    other.replaceWithText ("{\"name\": \"Other\", \"paths\": []}");
    // One target is the current file, the other a foreign preset; the second would also give the
    // rig a new name and become the current file if the save went through.
    for (const auto& target : { kept, other })
    {
        SCOPED_TRACE (target.getFileName());
        tv::StatusText result;
        {
            // The limit is smaller than the preset's text, so the write itself fails. It lives in
            // its own scope and ends before the checks run.
            const FileSizeLimit fullDisk (256);
            result = p.parts().presets.savePreset (target);
        }
        EXPECT_EQ (result, tv::StatusText::of ("Nao foi possivel salvar:", target.getFullPathName())) << result.portuguese();
        EXPECT_EQ (p.parts().status.text(), result.portuguese());
        EXPECT_EQ (p.parts().rig.getName(), "Kept") << "the rig takes a new name only with a written file";
        EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), kept);
    }
    // Both files are read after both failures: each still holds its full old text, not a cut or
    // empty one.
    EXPECT_EQ (kept.loadFileAsString(), saved);
    EXPECT_EQ (other.loadFileAsString(), "{\"name\": \"Other\", \"paths\": []}");
}

TEST_F (PresetLibrary, BadPresetFilesChangeNothingButTheStatus)
{
    // Text that does not parse and JSON whose root is no object give the same "could not read"
    // status. An object is readable but needs "paths" to count as a preset, so its status differs.
    struct Case { const char* name; const char* text; const char* status; };
    const Case cases[] = {
        { "not JSON", "{\"paths\": [", "Nao foi possivel ler o preset." },
        { "an array", "[1, 2]", "Nao foi possivel ler o preset." },
        { "an object without paths", "{\"name\": \"Foreign\", \"footswitchOn\": [false, false, false], \"snapshot\": 3}",
          "Preset invalido." },
    };
    const auto current = tv::PresetLibrary::presetFolder().getChildFile ("Current.json");
    ASSERT_TRUE (p.parts().presets.savePreset (current).isEmpty());
    // The foreign object says switches off and scene 3. With "fs1" on and the scene at 0, any part
    // of it applied before the refusal would show in the checks below.
    setPlainParameter ("fs1", 1.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writePreset ("bad.json", c.text);
        EXPECT_EQ (p.parts().presets.loadPreset (file).portuguese(), c.status);
        EXPECT_EQ (p.parts().status.text(), c.status);
        EXPECT_EQ (p.parts().rig.getName(), "Current");
        EXPECT_EQ (p.parts().rig.allBlocks().size(), 4u);
        EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), current) << "the next save must not overwrite the foreign file";
        // Still 0, since neither the save above nor a refused load counts as a change of preset.
        EXPECT_EQ (p.parts().presets.getPresetChangeCount(), 0);
        EXPECT_EQ (parameter ("fs1"), 1.0f);
        EXPECT_EQ (parameter ("snapshot"), 0.0f);
    }
    EXPECT_EQ (p.parts().presets.loadPreset (tv::PresetLibrary::presetFolder().getChildFile ("missing.json")).portuguese(), "Nao foi possivel ler o preset.");

    // The saved state ignores such an object as well.
    juce::XmlElement state ("BrevoxState");
    // The same kind of object, this time inside the state a host hands back: the rig and "fs1"
    // must stay as they are.
    state.setAttribute ("rig", "{\"name\": \"Foreign\", \"footswitchOn\": [false]}");
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (state, data);
    p.setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_EQ (p.parts().rig.getName(), "Current");
    EXPECT_EQ (parameter ("fs1"), 1.0f);
}

TEST_F (PresetLibrary, FootswitchStatesOfBlocklessRowsComeFromThePreset)
{
    auto& r = p.parts().rig;
    r.assignFootswitch (0, r.blockAt ({ 1, 0, 0 })->uid());
    // Taken while the block is on, so the preset says on; the next line turns the live block off,
    // and the load has to bring it back.
    auto preset = p.parts().presets.presetJson();
    r.blockAt ({ 1, 0, 0 })->setLiveOn (false);
    // Without this entry nothing in the preset tells the state of a row that has no blocks, and
    // the load must turn such rows off instead of leaving what the last preset had.
    preset.getDynamicObject()->removeProperty ("footswitchOn");
    const auto without = writePreset ("without.json", juce::JSON::toString (preset));

    // All twelve start on, so that every 0 found below comes from the load.
    for (int row = 1; row <= 12; ++row)
        setPlainParameter ("fs" + juce::String (row), 1.0f);
    ASSERT_TRUE (p.parts().presets.loadPreset (without).isEmpty());
    for (int row = 2; row <= 12; ++row)
        EXPECT_EQ (parameter ("fs" + juce::String (row)), 0.0f) << row;
    EXPECT_EQ (parameter ("fs1"), 1.0f) << "a row with blocks follows its blocks";
    EXPECT_TRUE (r.blockAt ({ 1, 0, 0 })->isOn());

    juce::Array<juce::var> on;
    // Only row 5 is on in the array, which counts from 0; that is "fs6". "fs5" is checked as well,
    // to catch a shift by one.
    for (int row = 0; row < 12; ++row)
        on.add (row == 5);
    preset.getDynamicObject()->setProperty ("footswitchOn", on);
    ASSERT_TRUE (p.parts().presets.loadPreset (writePreset ("with.json", juce::JSON::toString (preset))).isEmpty());
    EXPECT_EQ (parameter ("fs6"), 1.0f);
    EXPECT_EQ (parameter ("fs5"), 0.0f);
}

// The audio thread takes the new preset over in a buffer that reads the controls after the change ends: the
// preset's own scene must be named before the preset is read into the rig, or that buffer may meet the scene the
// player left and switch the new blocks to it.
TEST_F (PresetLibrary, APresetsSceneIsNamedBeforeThePresetIsReadIntoTheRig)
{
    const auto file = writePreset ("scene-d.json", R"({"name": "D", "snapshot": 3, "paths": [{"blocks": [{"type": "od_wanderer", "col": 0}]}]})");
    setPlainParameter ("snapshot", 1.0f);
    std::vector<float> scenesWhileRead;
    // The processor's own handler is kept and still called from the hook, so the rig's change runs
    // its usual course while the test looks on. It is put back because the hook refers to locals
    // of this test.
    const auto processorsOwn = p.parts().rig.onLatencyChanged;
    // Called while the rig is rebuilt from the preset, which is the moment at which the controls
    // must already name scene 3 and not the scene 1 set above.
    p.parts().rig.onLatencyChanged = [&] {
        scenesWhileRead.push_back (p.parts().controls.rawScene());
        processorsOwn();
    };

    ASSERT_TRUE (p.parts().presets.loadPreset (file).isEmpty());
    ASSERT_TRUE (testcat::pumpUntil ([&] { return p.parts().presets.waitingPresetName().isEmpty(); }, 60000)) << "the preset never took over";
    p.parts().rig.onLatencyChanged = processorsOwn;
    // Without this check a load that never called the hook would pass the loop below with nothing
    // compared.
    ASSERT_FALSE (scenesWhileRead.empty()) << "the read rebuilt nothing";
    for (const float scene : scenesWhileRead)
        EXPECT_EQ (scene, 3.0f) << "the rig was rebuilt from the preset while the controls named another scene";
    EXPECT_EQ (p.parts().rig.currentScene(), 3);
}

TEST_F (PresetLibrary, ANewPresetIsTheStarterRigWithoutAFileOnSceneAAndCountsAsAChange)
{
    p.parts().rig.setName ("Outro");
    ASSERT_TRUE (p.parts().presets.savePreset (tv::PresetLibrary::presetFolder().getChildFile ("Outro.json")).isEmpty());
    // The starter rig has a reverb in this place. Removing it first means that finding it again
    // proves a rebuild, not a rig left as it was.
    p.parts().rig.removeBlock ({ 1, 0, 1 });
    setPlainParameter ("snapshot", 3.0f);
    const int before = p.parts().presets.getPresetChangeCount();

    p.parts().presets.newPreset();
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), juce::File());
    EXPECT_EQ (p.parts().presets.getPresetChangeCount(), before + 1);
    EXPECT_EQ (p.parts().rig.getName(), "Novo preset");
    ASSERT_NE (p.parts().rig.blockAt ({ 1, 0, 1 }), nullptr);
    EXPECT_EQ (p.parts().rig.blockAt ({ 1, 0, 1 })->type().id, "rev_hall");
    EXPECT_EQ (parameter ("snapshot"), 0.0f);
    // The save above left its message in the status; a new preset clears it.
    EXPECT_TRUE (p.parts().status.text().isEmpty());
}

TEST_F (PresetLibrary, ALoadOrANewRigDropsAPendingFootswitchRequest)
{
    const auto file = tv::PresetLibrary::presetFolder().getChildFile ("x.json");
    ASSERT_TRUE (p.parts().presets.savePreset (file).isEmpty());
    // The request holds a block's uid, which means something only in the rig it was made for;
    // replacing the rig therefore has to drop it.
    p.parts().footswitches.requestAssign (2, p.parts().rig.blockAt ({ 0, 0, 0 })->uid(), "gain");
    ASSERT_TRUE (p.parts().presets.loadPreset (file).isEmpty());
    // Row -1 stands for no request waiting.
    EXPECT_EQ (p.parts().footswitches.takePendingAssign().row, -1);

    p.parts().footswitches.requestAssign (2, 1, "");
    p.parts().presets.buildStarterRig();
    const auto pending = p.parts().footswitches.takePendingAssign();
    EXPECT_EQ (pending.row, -1);
    EXPECT_EQ (pending.uid, -1);
}
} // namespace

namespace
{
TEST_F (PresetLibrary, MovedCaptureAndResponseAreFoundThroughLinkedFilesAndLoad)
{
    const juce::File data (TARVOLEN_TESTDATA);
    const auto root = services::userRoot();
    // Linked one by one: the search follows links to files anywhere, to folders only inside the user folder.
    ASSERT_TRUE (root.getChildFile ("Capturas/shared").createDirectory());
    ASSERT_TRUE (root.getChildFile ("IRs/shared").createDirectory());
    ASSERT_TRUE (data.getChildFile ("nam/standard-a.nam").createSymbolicLink (root.getChildFile ("Capturas/shared/standard-a.nam"), true));
    ASSERT_TRUE (data.getChildFile ("ir/room-stereo-48k-24bit.wav").createSymbolicLink (root.getChildFile ("IRs/shared/room-stereo-48k-24bit.wav"), true));

    auto preset = p.parts().presets.presetJson();
    // The array and its objects are shared by reference inside juce::var, so what is set through
    // this pointer changes `preset` itself.
    auto* blocks = preset["paths"][0]["blocks"].getArray();
    ASSERT_NE (blocks, nullptr);
    ASSERT_EQ (blocks->size(), 2);
    (*blocks)[0].getDynamicObject()->setProperty ("file", "/Volumes/Old/Captures/standard-a.nam");
    (*blocks)[1].getDynamicObject()->setProperty ("file", "/Volumes/Old/IRs/room-stereo-48k-24bit.wav");
    const auto file = writePreset ("Moved.json", juce::JSON::toString (preset));

    ASSERT_TRUE (p.parts().presets.loadPreset (file).isEmpty());
    // The wait covers the search for the moved files. The loop further down also waits until both
    // blocks report a loaded file, with a deadline so that a load that never ends fails the checks
    // instead of hanging.
    ASSERT_TRUE (testcat::pumpUntil ([this] { return p.parts().presets.waitingPresetName().isEmpty(); }, 30000));
    EXPECT_EQ (p.parts().status.text(), "");
    auto* capture = p.parts().rig.blockAt ({ 0, 0, 0 });
    auto* response = p.parts().rig.blockAt ({ 0, 0, 1 });
    ASSERT_NE (capture, nullptr);
    ASSERT_NE (response, nullptr);

    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while ((capture->getLoadedFile() == juce::File() || response->getLoadedFile() == juce::File())
           && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200); // the second completion's report

    // The blocks name the links inside the user folder, where the search found them, and not the
    // test data the links lead to.
    EXPECT_EQ (capture->getLoadedFile(), root.getChildFile ("Capturas/shared/standard-a.nam"));
    EXPECT_EQ (response->getLoadedFile(), root.getChildFile ("IRs/shared/room-stereo-48k-24bit.wav"));
    EXPECT_EQ (capture->getFileLabel(), "standard-a");
    EXPECT_EQ (p.parts().status.text(), "") << "both loads reported success";
    EXPECT_EQ (file.loadFileAsString(), juce::JSON::toString (preset)) << "the preset file itself is not rewritten";
}
} // namespace

namespace
{
/** A preset of an empty rig named `name` whose capture block names a file that is not where it says. */
juce::String presetMissingCapture (const juce::String& name, const juce::String& captureName)
{
    // Both strings go in as they are, without escaping, so they must hold no quote or backslash.
    return "{\"name\": \"" + name + "\", \"paths\": [{\"blocks\": [{\"type\": \"nam\", \"file\": \"/gone/" + captureName
         + "\"}]}, {\"blocks\": []}]}";
}

TEST_F (PresetLibrary, ThePresetWaitsForItsMovedFilesOffTheMessageThreadAndALaterChoiceDropsIt)
{
    const auto capture = services::userRoot().getChildFile ("Capturas/moved/Found.nam");
    // An empty file is enough, since the search goes by name. It holds no capture to load, so the
    // end of this test checks the requested file and not the loaded one.
    ASSERT_TRUE (capture.create());
    const auto a = writePreset ("a.json", presetMissingCapture ("A", "Found.nam"));
    const auto b = writePreset ("b.json", "{\"name\": \"B\", \"paths\": []}");
    const auto c = writePreset ("c.json", presetMissingCapture ("C", "Found.nam"));
    const auto before = p.parts().rig.getName();

    // The search does not run inside the call: the rig the player hears stays until it ends.
    ASSERT_TRUE (p.parts().presets.loadPreset (a).isEmpty());
    EXPECT_TRUE (p.parts().presets.waitingPresetName().isNotEmpty());
    EXPECT_EQ (p.parts().rig.getName(), before);
    EXPECT_EQ (p.parts().presets.stateFile(), a) << "a state saved meanwhile keeps the preset asked for";
    EXPECT_EQ (p.parts().presets.stateJson()["name"].toString(), "A");

    // Another preset chosen before the search ends wins, and the dropped one never lands.
    ASSERT_TRUE (p.parts().presets.loadPreset (b).isEmpty());
    // This preset names no files, so it is applied within the call and nothing is left waiting.
    EXPECT_TRUE (p.parts().presets.waitingPresetName().isEmpty());
    EXPECT_EQ (p.parts().rig.getName(), "B");
    // Time for the dropped search to report, if it still does; its result must not replace B.
    testcat::pumpFor (200);
    EXPECT_EQ (p.parts().rig.getName(), "B");
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), b);

    // A new rig drops it too.
    ASSERT_TRUE (p.parts().presets.loadPreset (a).isEmpty());
    p.parts().presets.newPreset();
    testcat::pumpFor (200);
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), juce::File());

    // Steps in quick succession go on from the preset still searching: a, then b, then c.
    const int changes = p.parts().presets.getPresetChangeCount();
    // The new rig above has no file, so the first step starts at index 0, the preset "A". It waits
    // for its file, and the next step must count from it and not from the rig being heard.
    p.parts().presets.stepPreset (1);
    ASSERT_TRUE (p.parts().presets.waitingPresetName().isNotEmpty());
    p.parts().presets.stepPreset (1);
    p.parts().presets.stepPreset (1);
    ASSERT_TRUE (testcat::pumpUntil ([this] { return p.parts().presets.waitingPresetName().isEmpty(); }, 30000));
    EXPECT_EQ (p.parts().rig.getName(), "C");
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), c);
    // A was passed over while it waited and does not count; B, applied at once, and C, applied
    // after its search, make two.
    EXPECT_EQ (p.parts().presets.getPresetChangeCount(), changes + 2) << "only the presets applied count";
    const auto blocks = p.parts().rig.allBlocks();
    ASSERT_EQ (blocks.size(), 1u);
    EXPECT_EQ (blocks.front()->getRequestedFile(), capture);
}
} // namespace

namespace
{
TEST_F (PresetLibrary, PresetsWhoseNamesAreNotUtf8AreCountedNotListed)
{
    writePreset ("a.json", "{}");
    const auto folder = tv::PresetLibrary::presetFolder().getFullPathName().toStdString();
    // The bytes ff and fe never occur in UTF-8, and e3 must be followed by continuation bytes, not
    // by "o". The names go through std::ofstream as raw bytes, since a juce::String holds Unicode
    // text. The file system has to accept such names.
    for (const char* name : { "/nome \xff\xfe.json", "/\xe3o.JSON", "/\xff.txt" })
        std::ofstream (folder + name) << "{}";

    const auto list = p.parts().presets.getPresetList();
    ASSERT_EQ (list.size(), 1);
    EXPECT_EQ (list[0].getFileName(), "a.json");
    // The two are the .json and the .JSON file; the .txt one has a broken name too but is no
    // preset.
    EXPECT_EQ (p.parts().presets.getUnnamedPresetCount(), 2) << "only presets count";
}
} // namespace
