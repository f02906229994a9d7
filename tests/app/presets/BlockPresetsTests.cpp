/*
 * Saves the settings of one block to a JSON file in its type's folder, loads such files back and
 * resets blocks to their defaults, checking the block, the file and the status text each time. A
 * block has a live value and one stored value per scene for each parameter. Most tests therefore
 * first give all scenes the same value, then look at which of them changed. An empty StatusText as
 * the result means there was nothing to report.
 */
#include "tests/app/UserFolderFixture.h"

#include "services/files/DamagedFiles.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::FileSizeLimit;
using BlockPresets = testing_support::UserFolderTest;

// Works on the delay at one fixed place in the rig and looks its parameters up by id, so the tests
// do not depend on their order in the type.
struct BlockPresetsOnADelay : BlockPresets
{
    rig::Block& delay = *p.parts().rig.blockAt ({ 1, 0, 0 });
    const int time = delay.type().paramIndex ("time");
    const int mix = delay.type().paramIndex ("mix");
    juce::File folder = tv::BlockPresets::blockPresetFolder ("dly_digital");

    // The live value and the scenes' values are stored apart, so both must be set. Otherwise a
    // later check could not tell an old difference between scenes from a change made by the test.
    void setEverywhere (int param, float value)
    {
        delay.setLiveValue (param, value);
        delay.setValueInEveryScene (param, value);
    }
};

TEST_F (BlockPresetsOnADelay, SavedUnderTheTrimmedNameWithTheLiveValuesInParameterOrder)
{
    delay.setLiveValue (time, 321.5f);
    EXPECT_TRUE (p.parts().blockPresets.saveBlockPreset (delay.uid(), "  Slap back  ").isEmpty());
    EXPECT_EQ (p.parts().status.text(), "Ajustes do bloco salvos: Slap back");

    const auto file = folder.getChildFile ("Slap back.json");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    // With the CR LF pairs removed no LF may be left, so every line ends the same way.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    const auto parsed = juce::JSON::parse (text);
    auto* stored = parsed.getDynamicObject();
    ASSERT_NE (stored, nullptr);
    const auto& properties = stored->getProperties();
    ASSERT_EQ (properties.size(), (int) delay.type().params.size());
    // The properties keep the order in which they stand in the file, so comparing by index checks
    // the order as well as the names.
    for (int i = 0; i < properties.size(); ++i)
        EXPECT_EQ (properties.getName (i).toString(), delay.type().params[(size_t) i].id);
    EXPECT_EQ ((double) stored->getProperty ("time"), 321.5);
}

TEST_F (BlockPresetsOnADelay, NothingToSaveWritesNothing)
{
    // A uid of -2 stands for the delay's own, which is known only at run time. It is replaced in
    // the loop, so the three bad names are tried on a block that exists.
    struct Case { const char* name; int uid; const char* typed; };
    const Case cases[] = {
        { "no such block", 999, "Name" },
        { "a blank name", -2, "   " },
        { "only characters a file name cannot hold", -2, "/:?*" },
        { "a parent reference", -2, ".." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Empties the status first, so the text checked below must come from this case and not
        // from the one before.
        p.parts().status.show ({});
        EXPECT_EQ (p.parts().blockPresets.saveBlockPreset (c.uid == -2 ? delay.uid() : c.uid, c.typed).portuguese(), "Nada para salvar.");
        EXPECT_EQ (p.parts().status.text(), "Nada para salvar.");
    }
    EXPECT_EQ (services::userRoot().getChildFile ("Presets de bloco").getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
    // The type's folder is not even created when there is nothing to save.
    EXPECT_FALSE (folder.exists());

    // A name with separators stays in the type's folder.
    EXPECT_TRUE (p.parts().blockPresets.saveBlockPreset (delay.uid(), "../../Presets/evil").isEmpty());
    // The slashes and the leading dots are taken out of the name, and what remains is joined:
    // ../../Presets/evil becomes Presetsevil.
    EXPECT_TRUE (folder.getChildFile ("Presetsevil.json").existsAsFile());
}

TEST_F (BlockPresetsOnADelay, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    ASSERT_TRUE (p.parts().blockPresets.saveBlockPreset (delay.uid(), "Kept").isEmpty());
    const auto file = folder.getChildFile ("Kept.json");
    const auto saved = file.loadFileAsString();
    // Changes the block after the first save, so a write that got through would leave a file
    // different from the saved text.
    setEverywhere (time, 900.0f);
    p.parts().status.show (tv::StatusText::of ("before"));
    tv::StatusText result;
    {
        // Caps file size at 32 bytes, too little for these settings. The inner scope lifts the cap
        // before the test goes on.
        const FileSizeLimit fullDisk (32);
        result = p.parts().blockPresets.saveBlockPreset (delay.uid(), "Kept");
    }
    EXPECT_EQ (result, tv::StatusText::of ("Nao foi possivel salvar:", file.getFullPathName())) << result.portuguese();
    EXPECT_EQ (p.parts().status.text(), result.portuguese());
    EXPECT_EQ (file.loadFileAsString(), saved);
}

TEST_F (BlockPresetsOnADelay, LoadingClampsAndChangesOnlyTheCurrentScene)
{
    setEverywhere (time, 500.0f);
    setEverywhere (mix, 40.0f);
    p.parts().rig.setScene (2);
    const auto file = folder.getChildFile ("Wild.json");
    folder.createDirectory();
    // Time lies above its range and mix below, so they are held at 2500 and 0. The unknown id and
    // the text in place of a number must not make the load fail.
    file.replaceWithText ("{\"time\": 99999, \"mix\": -5, \"unknown\": 3, \"repeats\": \"not a number\"}");

    EXPECT_TRUE (p.parts().blockPresets.loadBlockPreset (delay.uid(), file).isEmpty());
    EXPECT_EQ (delay.value (time), 2500.0f);
    EXPECT_EQ (delay.value (mix), 0.0f);
    for (int s = 0; s < 6; ++s)
    {
        SCOPED_TRACE (s);
        // Scenes other than 2 keep the 500 and 40 set at the start, which shows that loading
        // writes only the live values and the current scene.
        EXPECT_EQ (delay.sceneValue (s, time), s == 2 ? 2500.0f : 500.0f);
        EXPECT_EQ (delay.sceneValue (s, mix), s == 2 ? 0.0f : 40.0f);
    }

    EXPECT_TRUE (p.parts().blockPresets.loadBlockPreset (999, file).isEmpty()) << "no block, nothing to do";

    // Valid JSON, but an array and not an object. It is refused as a whole and the delay keeps the
    // values from the load before.
    file.replaceWithText ("[1, 2, 3]");
    EXPECT_EQ (p.parts().blockPresets.loadBlockPreset (delay.uid(), file).portuguese(), "Arquivo invalido.");
    EXPECT_EQ (p.parts().status.text(), "Arquivo invalido.");
    EXPECT_EQ (delay.value (time), 2500.0f);
}

TEST_F (BlockPresetsOnADelay, OnlyParametersBothTypesShareAreTaken)
{
    setEverywhere (mix, 77.0f);
    setEverywhere (time, 600.0f);
    ASSERT_TRUE (p.parts().blockPresets.saveBlockPreset (delay.uid(), "From delay").isEmpty());

    auto& hall = *p.parts().rig.blockAt ({ 1, 0, 1 });
    const int hallMix = hall.type().paramIndex ("mix");
    const int decay = hall.type().paramIndex ("decay");
    // Makes sure the two types suit the test: both have a mix, but only the delay has a time.
    ASSERT_GE (hallMix, 0);
    ASSERT_LT (hall.type().paramIndex ("time"), 0);
    const float decayBefore = hall.value (decay);
    // The file comes from the delay's folder and is loaded into another type of block. Its mix of
    // 77 is taken, its time finds no match, and the decay missing from the file stays as it was.
    EXPECT_TRUE (p.parts().blockPresets.loadBlockPreset (hall.uid(), folder.getChildFile ("From delay.json")).isEmpty());
    EXPECT_EQ (hall.value (hallMix), 77.0f);
    EXPECT_EQ (hall.value (decay), decayBefore);
}

TEST_F (BlockPresetsOnADelay, TheUserDefaultStartsNewBlocksAndTheResetAndTheFactoryResetIgnoresIt)
{
    setEverywhere (time, 700.0f);
    // This name is the one looked up as the user's default for the type. It is saved like any
    // other preset.
    ASSERT_TRUE (p.parts().blockPresets.saveBlockPreset (delay.uid(), "_padrao").isEmpty());
    ASSERT_TRUE (folder.getChildFile ("_padrao.json").existsAsFile());

    p.parts().rig.setScene (4);
    // The block is added while scene 4 is current, yet the default of 700 must reach all its
    // scenes, not just that one.
    auto* added = p.parts().rig.addBlock ({ 0, 1, 3 }, "dly_digital");
    ASSERT_NE (added, nullptr);
    for (int s = 0; s < rig::Block::numScenes; ++s)
        EXPECT_EQ (added->sceneValue (s, time), 700.0f);
    EXPECT_EQ (added->value (time), 700.0f);
    EXPECT_TRUE (added->isOn());

    added->setLiveValue (time, 100.0f);
    // Sets a third value, neither the user's 700 nor the catalogue's, so each reset below shows
    // which default it used.
    added->setValueInEveryScene (time, 100.0f);
    p.parts().blockPresets.resetBlockToDefault (added->uid(), false);
    EXPECT_EQ (added->value (time), 700.0f);

    // With true the reset passes over the user's file and takes the catalogue's value. Only the
    // live value and scene 4 change, so scene 0 still has the 100 set above.
    p.parts().blockPresets.resetBlockToDefault (added->uid(), true);
    const float catalogueDefault = added->type().params[(size_t) time].def;
    EXPECT_EQ (added->value (time), catalogueDefault);
    EXPECT_EQ (added->sceneValue (4, time), catalogueDefault);
    EXPECT_EQ (added->sceneValue (0, time), 100.0f) << "the other scenes keep their values";

    // A default that is no JSON object leaves the new block at the catalogue's values and goes aside, so the
    // reset finds no default either.
    folder.getChildFile ("_padrao.json").replaceWithText ("garbage");
    auto* plain = p.parts().rig.addBlock ({ 0, 1, 4 }, "dly_digital");
    EXPECT_EQ (plain->value (time), catalogueDefault);
    EXPECT_EQ (folder.getChildFile ("_padrao.json.damaged").loadFileAsString(), "garbage");
    EXPECT_TRUE (services::takeSetAsideNote().portuguese().startsWith ("Arquivo danificado guardado como: "));
    // Moves the value away from the catalogue's default, so the check after the reset cannot pass
    // unless the reset did something.
    plain->setLiveValue (time, 1234.0f);
    p.parts().blockPresets.resetBlockToDefault (plain->uid(), false);
    EXPECT_EQ (plain->value (time), catalogueDefault);
}
} // namespace
