#include "platform/XdgFolders.h"
#include "services/settings/AppSettings.h"
#include "services/files/DamagedFiles.h"
#include "services/files/FolderCopy.h"
#include "services/files/UserRoot.h"
#include "services/files/UserRootNotes.h"
#include "tests/support/Deadline.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace
{
// A fresh folder per test standing in for the configuration and music folders of a user.
class LegacyTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = juce::File::createTempFile ("legacy");
        ASSERT_TRUE (base.createDirectory());
        config = base.getChildFile (".config");
        music = base.getChildFile ("Music");
        ASSERT_TRUE (music.createDirectory());
        services::takeSetAsideNote(); // the process keeps one note for its start: an earlier test's is not this one's
    }
    void TearDown() override { base.deleteRecursively(); }

    void writeSettings (const juce::String& product, const juce::String& text)
    {
        const auto file = services::settingsFileFor (config, product);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
    }

    juce::String settingsXml (const juce::String& product)
    {
        const auto m = music.getFullPathName();
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
               "  <VALUE name=\"source\" val=\"" + product + "\"/>\n"
               "  <VALUE name=\"namFolder\" val=\"" + m + "/Velloran Studio/Capturas\"/>\n"
               "  <VALUE name=\"irFolder\" val=\"" + m + "/Brevox/IRs\"/>\n"
               "  <VALUE name=\"backup\" val=\"" + m + "/Brevox Backup/IRs\"/>\n"
               "</PROPERTIES>\n";
    }

    juce::File base, config, music;
};

TEST_F (LegacyTree, OnlyTheOldestEarlierSettingsAreTakenOverWithPathsRewrittenAndCrLf)
{
    writeSettings ("Velloran Studio", settingsXml ("velloran"));
    writeSettings ("Brevox", settingsXml ("brevox"));

    services::takeOverEarlierSettings (config, music);

    const auto taken = services::settingsFileFor (config, "Tarvolen");
    ASSERT_TRUE (taken.existsAsFile());
    const auto text = taken.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    juce::PropertiesFile settings (taken, services::settingsOptions ("Tarvolen"));
    const auto root = music.getChildFile ("Tarvolen").getFullPathName();
    EXPECT_EQ (settings.getValue ("source"), "velloran");
    EXPECT_EQ (settings.getValue ("namFolder"), root + "/Capturas");
    EXPECT_EQ (settings.getValue ("irFolder"), root + "/IRs");
    EXPECT_EQ (settings.getValue ("backup"), music.getFullPathName() + "/Brevox Backup/IRs");

    EXPECT_TRUE (services::settingsFileFor (config, "Velloran Studio").existsAsFile());
    EXPECT_TRUE (services::settingsFileFor (config, "Brevox").existsAsFile());
}

TEST_F (LegacyTree, TheLaterNameIsTakenWhenTheOldestHasNoFile)
{
    writeSettings ("Brevox", settingsXml ("brevox"));
    services::takeOverEarlierSettings (config, music);
    juce::PropertiesFile settings (services::settingsFileFor (config, "Tarvolen"), services::settingsOptions ("Tarvolen"));
    EXPECT_EQ (settings.getValue ("source"), "brevox");
}

TEST_F (LegacyTree, AnExistingSettingsFileIsNeverReplacedEvenWhenEmpty)
{
    writeSettings ("Velloran Studio", settingsXml ("velloran"));
    writeSettings ("Tarvolen", "");
    services::takeOverEarlierSettings (config, music);
    EXPECT_EQ (services::settingsFileFor (config, "Tarvolen").getSize(), 0);
}

TEST_F (LegacyTree, RewritingMatchesOnlyWholeFolderNames)
{
    const auto m = music.getFullPathName();
    const auto t = m + "/Tarvolen";
    struct Case { const char* name; juce::String in; juce::String expected; };
    const Case cases[] = {
        { "inside the folder", m + "/Brevox/IRs/a.wav", t + "/IRs/a.wav" },
        { "the folder itself in an attribute", "val=\"" + m + "/Brevox\"", "val=\"" + t + "\"" },
        { "the folder at the end of the text", m + "/Velloran Studio", t },
        { "inside a JSON value", "{&quot;" + m + "/Brevox&quot;:1}", "{&quot;" + t + "&quot;:1}" },
        { "a longer folder name", m + "/Brevox Backup/x", m + "/Brevox Backup/x" },
        { "a name continuing the folder", m + "/Brevox2", m + "/Brevox2" },
        { "another letter case", m + "/brevox/x", m + "/brevox/x" },
        { "several on one line", m + "/Brevox/a " + m + "/Brevox Old " + m + "/Velloran Studio/b",
          t + "/a " + m + "/Brevox Old " + t + "/b" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (services::rewriteEarlierUserFolders (c.in, music), c.expected);
    }
}

TEST_F (LegacyTree, TheOldestDataFolderIsMovedWithItsLinksAndTheLaterOneStays)
{
    ASSERT_TRUE (music.getChildFile ("Velloran Studio/Capturas/amp.nam").create());
    ASSERT_TRUE (music.getChildFile ("Brevox/Presets/p.json").create());
    // A link out of the folder: moved as a link, never as what it points to.
    const auto elsewhere = base.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.getChildFile ("big.wav").create());
    ASSERT_TRUE (music.getChildFile ("Velloran Studio/IRs").createDirectory());
    ASSERT_TRUE (elsewhere.createSymbolicLink (music.getChildFile ("Velloran Studio/IRs/library"), true));

    const auto plan = services::prepareUserRoot (music);

    const auto root = services::userRootIn (music);
    EXPECT_EQ (plan.folder, root);
    EXPECT_TRUE (plan.error.isEmpty()) << plan.error.portuguese();
    EXPECT_EQ (plan.copySource, juce::File());
    EXPECT_TRUE (root.getChildFile ("Capturas/amp.nam").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("IRs/library").isSymbolicLink());
    EXPECT_FALSE (music.getChildFile ("Velloran Studio").exists()) << "moved, not copied";
    EXPECT_FALSE (root.getChildFile ("Presets/p.json").exists());
    for (const auto* sub : { "Capturas", "IRs", "Presets" })
        EXPECT_TRUE (root.getChildFile (sub).isDirectory()) << sub;
    EXPECT_TRUE (music.getChildFile ("Brevox/Presets/p.json").existsAsFile());
}

TEST_F (LegacyTree, AnExistingDataFolderKeepsTheEarlierFoldersWhereTheyAre)
{
    ASSERT_TRUE (music.getChildFile ("Tarvolen").createDirectory());
    ASSERT_TRUE (music.getChildFile ("Brevox/Presets/p.json").create());
    EXPECT_EQ (services::prepareUserRoot (music).folder, music.getChildFile ("Tarvolen"));
    EXPECT_FALSE (music.getChildFile ("Tarvolen/Presets/p.json").exists());
    EXPECT_TRUE (music.getChildFile ("Tarvolen/Presets").isDirectory());
    EXPECT_TRUE (music.getChildFile ("Brevox/Presets/p.json").existsAsFile());
}

// Where the earlier folder cannot be moved (another file system), the player stays on it while a copy is made
// in the background; a copy cut short starts again, and a whole one takes what the run changed before it
// becomes the data folder. The earlier folder is never emptied and the player never lands on an empty one.
TEST_F (LegacyTree, AFolderThatCannotBeMovedIsCopiedAsideAndTakenOverOnlyWhenWhole)
{
    const auto old = music.getChildFile ("Brevox");
    for (const auto* sub : { "Capturas", "IRs", "Presets" })
        ASSERT_TRUE (old.getChildFile (sub).createDirectory());
    ASSERT_TRUE (old.getChildFile ("Capturas/amp.nam").replaceWithText ("capture"));
    const auto elsewhere = base.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.getChildFile ("big.wav").create());
    ASSERT_TRUE (elsewhere.createSymbolicLink (old.getChildFile ("IRs/library"), true));
    int moves = 0;
    const auto cannotMove = [&moves] (const juce::File&, const juce::File&) { ++moves; return false; };
    const auto root = services::userRootIn (music);
    const auto copy = services::userRootCopyIn (music);

    auto plan = services::prepareUserRoot (music, cannotMove);
    EXPECT_EQ (moves, 1);
    EXPECT_EQ (plan.folder, old) << "the player's files stay where the player finds them";
    EXPECT_TRUE (plan.error.isEmpty()) << plan.error.portuguese();
    EXPECT_FALSE (root.exists());
    ASSERT_EQ (plan.copySource, old);
    ASSERT_EQ (plan.copyTarget, copy);

    // Quit before the copy ended: the next start is on the earlier folder again and copies again.
    {
        services::FolderCopy cut (plan.copySource, plan.copyTarget);
        cut.stop();
        EXPECT_FALSE (cut.run());
    }
    plan = services::prepareUserRoot (music, cannotMove);
    EXPECT_EQ (plan.folder, old);
    EXPECT_FALSE (root.exists());

    services::FolderCopy background (plan.copySource, plan.copyTarget);
    ASSERT_TRUE (background.run()) << background.error().portuguese();
    EXPECT_EQ (background.progress(), 1.0);
    ASSERT_TRUE (copy.getChildFile (services::wholeCopyMark).create()); // what the background copy writes at its end
    // The run goes on in the earlier folder.
    ASSERT_TRUE (old.getChildFile ("Presets/saved during the copy.json").replaceWithText ("{}"));
    ASSERT_TRUE (old.getChildFile ("Capturas/amp.nam").replaceWithText ("capture, trimmed again"));

    plan = services::prepareUserRoot (music, cannotMove);
    EXPECT_EQ (plan.folder, root);
    EXPECT_TRUE (plan.error.isEmpty()) << plan.error.portuguese();
    EXPECT_EQ (plan.copySource, juce::File());
    EXPECT_FALSE (copy.exists());
    EXPECT_FALSE (root.getChildFile (services::wholeCopyMark).exists());
    EXPECT_TRUE (root.getChildFile ("Presets/saved during the copy.json").existsAsFile());
    EXPECT_EQ (root.getChildFile ("Capturas/amp.nam").loadFileAsString(), "capture, trimmed again");
    EXPECT_TRUE (root.getChildFile ("IRs/library").isSymbolicLink()) << "a link stays a link";
    EXPECT_TRUE (old.getChildFile ("Capturas/amp.nam").existsAsFile()) << "the earlier folder is left whole";
}

TEST_F (LegacyTree, ACopyThatFailsSaysWhyAndLeavesThePlayerOnTheEarlierFolder)
{
    const auto old = music.getChildFile ("Brevox");
    ASSERT_TRUE (old.getChildFile ("Capturas/amp.nam").create());
    // A file where the copy must make its folder.
    ASSERT_TRUE (services::userRootCopyIn (music).replaceWithText ("in the way"));
    const auto plan = services::prepareUserRoot (music, [] (const juce::File&, const juce::File&) { return false; });
    EXPECT_EQ (plan.folder, old);
    services::FolderCopy copy (plan.copySource, plan.copyTarget);
    EXPECT_FALSE (copy.run());
    EXPECT_EQ (copy.error(), rig::Report::of ("Nao foi possivel criar", plan.copyTarget.getFullPathName()));
    EXPECT_EQ (copy.error().portuguese(), "Nao foi possivel criar " + plan.copyTarget.getFullPathName());
    EXPECT_TRUE (old.getChildFile ("Capturas/amp.nam").existsAsFile());
    EXPECT_FALSE (services::userRootIn (music).exists());
}

// A copy that fails part way (here a file where it must make a folder; in the trial, a full disk) is removed with
// what it had copied, so that its hidden part does not stay on the disk; one that quitting stopped stays, for the
// next start to carry on from.
TEST_F (LegacyTree, APartCopyIsRemovedWhenItFailsAndKeptWhenStopped)
{
    const auto old = music.getChildFile ("Brevox");
    for (const auto* sub : { "Capturas", "Presets" })
        ASSERT_TRUE (old.getChildFile (sub).createDirectory());
    ASSERT_TRUE (old.getChildFile ("Capturas/amp.nam").replaceWithText ("capture"));
    ASSERT_TRUE (old.getChildFile ("Presets/clean.json").replaceWithText ("{}"));
    const auto elsewhere = base.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.getChildFile ("big.wav").create());
    ASSERT_TRUE (elsewhere.createSymbolicLink (old.getChildFile ("IRs"), true));
    const auto cannotMove = [] (const juce::File&, const juce::File&) { return false; };

    auto plan = services::prepareUserRoot (music, cannotMove);
    ASSERT_TRUE (plan.copyTarget.getChildFile ("Capturas").createDirectory()); // an earlier run's part
    ASSERT_TRUE (plan.copyTarget.getChildFile ("Capturas/amp.nam").replaceWithText ("capture"));
    {
        services::FolderCopy stopped (plan.copySource, plan.copyTarget);
        stopped.stop();
        EXPECT_FALSE (services::copyEarlierFolder (stopped, plan.copyTarget));
    }
    EXPECT_TRUE (plan.copyTarget.getChildFile ("Capturas/amp.nam").existsAsFile()) << "a stopped copy stays";
    ASSERT_TRUE (plan.copyTarget.getChildFile ("Presets").replaceWithText ("in the way"));

    plan = services::prepareUserRoot (music, cannotMove);
    services::FolderCopy failing (plan.copySource, plan.copyTarget);
    EXPECT_FALSE (services::copyEarlierFolder (failing, plan.copyTarget));
    EXPECT_FALSE (failing.error().isEmpty());
    EXPECT_FALSE (plan.copyTarget.exists()) << "the failed part copy is gone";
    EXPECT_TRUE (elsewhere.getChildFile ("big.wav").existsAsFile()) << "a link in it was removed, not followed";
    EXPECT_TRUE (old.getChildFile ("Capturas/amp.nam").existsAsFile());

    plan = services::prepareUserRoot (music, cannotMove);
    services::FolderCopy whole (plan.copySource, plan.copyTarget);
    EXPECT_TRUE (services::copyEarlierFolder (whole, plan.copyTarget)) << whole.error().portuguese();
    EXPECT_TRUE (plan.copyTarget.getChildFile (services::wholeCopyMark).existsAsFile());
}

// A whole copy from an earlier run that cannot take what the run changed stays aside: the player stays on the
// earlier folder, is told which folders and why, and the copy starts again.
TEST_F (LegacyTree, AWholeCopyThatCannotCatchUpSaysWhyAndLeavesThePlayerOnTheEarlierFolder)
{
    const auto old = music.getChildFile ("Brevox");
    ASSERT_TRUE (old.getChildFile ("Capturas/amp.nam").create());
    const auto copy = services::userRootCopyIn (music);
    ASSERT_TRUE (copy.getChildFile (services::wholeCopyMark).create());
    // A file where the earlier folder has a folder of captures.
    ASSERT_TRUE (copy.getChildFile ("Capturas").replaceWithText ("in the way"));
    const auto root = services::userRootIn (music);

    const auto plan = services::prepareUserRoot (music, [] (const juce::File&, const juce::File&) { return false; });

    EXPECT_EQ (plan.folder, old);
    EXPECT_EQ (plan.copySource, old);
    EXPECT_FALSE (copy.getChildFile (services::wholeCopyMark).exists()) << "copied again before it is taken over";
    EXPECT_FALSE (root.exists());
    const auto cause = rig::Report::of ("Nao foi possivel copiar", old.getChildFile ("Capturas/amp.nam").getFullPathName());
    EXPECT_EQ (plan.error, services::userRootNotes::catchUpFailed (old, root, cause));
    EXPECT_EQ (plan.error.portuguese(), "Nao foi possivel concluir a copia da pasta " + old.getFullPathName() + " para "
                                            + root.getFullPathName() + ". Nao foi possivel copiar "
                                            + old.getChildFile ("Capturas/amp.nam").getFullPathName());
}

TEST (AppSettings, LiveInTheConfigFolderAndWriteEveryChangeAtOnce)
{
    auto& settings = services::appSettings();
    const auto expected = juce::File (juce::String (std::getenv ("XDG_CONFIG_HOME"))).getChildFile ("Tarvolen/Tarvolen.settings");
    EXPECT_EQ (settings.getFile(), expected);

    settings.setValue (services::settingKeys::footMode, 2);
    ASSERT_TRUE (expected.existsAsFile());
    EXPECT_TRUE (expected.loadFileAsString().contains ("footMode"));

    const auto root = services::userRoot();
    EXPECT_EQ (root, juce::File (juce::String (std::getenv ("XDG_MUSIC_DIR"))).getChildFile ("Tarvolen"));
    EXPECT_TRUE (root.getChildFile ("Capturas").isDirectory());
    EXPECT_EQ (services::userRootTakeOverError().portuguese(), "");
}

TEST (XdgFolders, RelativeEnvironmentValuesAreIgnored)
{
    const juce::String saved (std::getenv ("XDG_CONFIG_HOME"));
    setenv ("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ (platform::configFolder(), juce::File ("~/.config"));
    setenv ("XDG_CONFIG_HOME", saved.toRawUTF8(), 1);
    EXPECT_EQ (platform::configFolder(), juce::File (saved));
}
} // namespace

namespace
{
juce::String propertiesWith (const juce::String& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}

juce::String manyKeys (int count)
{
    // Built as a std::string: appending to a juce::String measures it whole each time.
    std::string values;
    for (int i = 0; i < count; ++i)
        values += "  <VALUE name=\"key" + std::to_string (i) + "\" val=\"" + std::to_string (i) + "\"/>\n";
    return juce::String (values);
}

juce::String nestedElements (int levels)
{
    return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
}
} // namespace

// JUCE's reader recurses on nesting, waits on a FIFO, searches its key list once per key, cannot write mixed
// text and elements back on one line, goes round for ever at a processing instruction before text and reads any
// file a document type names: each of these files used to crash, hang or hold the start for a minute. They go
// aside whole, and the settings start empty.
TEST_F (LegacyTree, SettingsJuceCannotReadSafelyAreSetAsideWholeAndStartEmpty)
{
    const auto fifo = base.getChildFile ("entities");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    struct Case
    {
        const char* name;
        juce::String text; // empty: a FIFO
    };
    const Case cases[] = {
        { "nested 100,000 levels", propertiesWith ("<VALUE name=\"audioSetup\">" + nestedElements (100000) + "</VALUE>") },
        // Brackets left bare inside the quotes, which JUCE's reader takes as they are: the same value as escaped
        // ones give, read in one piece, where JUCE appends each decoded entity by growing its string anew.
        { "a value whose XML nests 100,000 levels", propertiesWith ("<VALUE name=\"audioSetup\" val=\""
                                                                    + nestedElements (100000) + "\"/>") },
        // Entities that decode to flat text: the value holds no XML, so only the copies JUCE would make tell it.
        { "a value of 200,000 entities, which JUCE would copy for minutes",
          propertiesWith ("<VALUE name=\"audioSetup\" val=\"" + juce::String::repeatedString ("&amp;", 200000) + "\"/>") },
        { "100,000 keys", propertiesWith (manyKeys (100000)) },
        { "a value of text then an element holding one", propertiesWith ("<VALUE name=\"audioSetup\"><a>text<b><c/></b></a></VALUE>") },
        { "a value of text then an element of two long attributes", propertiesWith ("<VALUE name=\"audioSetup\"><a>text<b x=\""
                                                                                      + juce::String::repeatedString ("x", 60) + "\" y=\"1\"/></a></VALUE>") },
        { "the same kept as text until the first save", propertiesWith ("<VALUE name=\"audioSetup\" val=\"&lt;a&gt;x&lt;b&gt;&lt;c/&gt;&lt;/b&gt;&lt;/a&gt;\"/>") },
        { "no properties document", "not a settings file" },
        { "a FIFO", {} },
        // Where a check reading tags otherwise than JUCE does saw no depth: a quote JUCE takes for no value.
        { "100,000 levels after a stray quote", propertiesWith ("<VALUE name=\"audioSetup\"><a x\">" + nestedElements (100000) + "</a></VALUE>") },
        // Decoded as other text than JUCE reads from the bytes; JUCE's own reading of them crashed.
        { "bytes that are not UTF-8", juce::String::fromUTF8 ("<PROPERTIES><VALUE name=\"a\"><a><a></\xcd><a><a><a></") },
        { "text after a processing instruction, which JUCE reads for ever", propertiesWith ("<VALUE name=\"a\" val=\"1\"/><?pi?>text") },
        { "a document type whose entities JUCE reads from a FIFO", "<!DOCTYPE PROPERTIES SYSTEM \"" + fifo.getFullPathName()
                                                                     + "\">" + propertiesWith ("<VALUE name=\"a\" val=\"&e;\"/>") },
    };
    const auto file = services::settingsFileFor (config, "Tarvolen");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const testing_support::Deadline deadline (c.name);
        if (c.text.isEmpty())
            ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        else
            ASSERT_TRUE (file.replaceWithText (c.text, false, false, "\n"));

        const auto keptAs = services::setAsideUnreadableSettings (file);
        EXPECT_EQ (keptAs, file.getSiblingFile ("Tarvolen.settings.damaged"));
        EXPECT_FALSE (file.exists());
        if (c.text.isNotEmpty())
        {
            juce::MemoryBlock kept;
            EXPECT_TRUE (keptAs.loadFileAsData (kept) && kept == juce::MemoryBlock (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8()))
                << "kept whole, byte for byte";
        }
        EXPECT_EQ (services::takeSetAsideNote().portuguese(), "Arquivo danificado guardado como: " + keptAs.getFullPathName());

        juce::PropertiesFile settings (file, services::settingsOptions ("Tarvolen"));
        EXPECT_TRUE (settings.getAllProperties().getAllKeys().isEmpty());
        keptAs.deleteFile();
    }
}

TEST_F (LegacyTree, SoundOrMissingSettingsStayWhereTheyAre)
{
    const auto file = services::settingsFileFor (config, "Tarvolen");
    EXPECT_EQ (services::setAsideUnreadableSettings (file), juce::File());

    writeSettings ("Tarvolen", propertiesWith (manyKeys (services::maxSettingsKeys - 1)
                                               + "<VALUE name=\"audioSetup\"><DEVICESETUP type=\"JACK\"/></VALUE>"));
    EXPECT_EQ (services::setAsideUnreadableSettings (file), juce::File());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (services::takeSetAsideNote().portuguese(), "");
    const juce::PropertiesFile settings (file, services::settingsOptions ("Tarvolen"));
    EXPECT_EQ (settings.getValue ("key998"), "998");
}

TEST_F (LegacyTree, ASecondDamagedFileDoesNotReplaceTheFirst)
{
    const auto file = services::settingsFileFor (config, "Tarvolen");
    for (const char* text : { "first", "second" })
    {
        writeSettings ("Tarvolen", text);
        services::setAsideUnreadableSettings (file);
    }
    services::takeSetAsideNote();
    EXPECT_EQ (file.getSiblingFile ("Tarvolen.settings.damaged").loadFileAsString(), "first");
    EXPECT_EQ (file.getSiblingFile ("Tarvolen.settings.damaged-2").loadFileAsString(), "second");
}

TEST_F (LegacyTree, AnEarlierSettingsFileThatIsNoFileIsNotTakenOver)
{
    const auto old = services::settingsFileFor (config, "Velloran Studio");
    ASSERT_TRUE (old.getParentDirectory().createDirectory());
    ASSERT_EQ (::mkfifo (old.getFullPathName().toRawUTF8(), 0600), 0);
    services::takeOverEarlierSettings (config, music);
    EXPECT_FALSE (services::settingsFileFor (config, "Tarvolen").exists());
}
