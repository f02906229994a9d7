/*
 * Checks that text files are written whole or not at all, and that typed names become file names
 * which cannot leave their folder. The writing tests work in a temporary folder of their own and
 * count the files in it, which exposes a temporary file left behind. The naming test touches no
 * disk and compares strings only.
 */
#include "services/files/SafeFiles.h"
#include "tests/app/UserFolderFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using testing_support::FileSizeLimit;

struct SafeFiles : ::testing::Test
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("tarvolen-safe-files-" + juce::String ((int) getpid()) + "-"
                                           + ::testing::UnitTest::GetInstance()->current_test_info()->name());

    SafeFiles() { folder.deleteRecursively(); folder.createDirectory(); }
    ~SafeFiles() override { folder.deleteRecursively(); }

    // Counts files directly in the folder, so neither a subfolder nor what lies in it adds to the
    // number.
    int filesInFolder() const { return folder.getNumberOfChildFiles (juce::File::findFiles); }
};

TEST_F (SafeFiles, WritesUtf8WithoutByteOrderMarkAndWithCrLf)
{
    const auto target = folder.getChildFile ("preset.json");
    // Mixes a bare line feed with a CR LF pair: the first gains a carriage return and the second
    // must not get another.
    ASSERT_TRUE (services::writeTextFile (target, juce::String::fromUTF8 ("a\nb\r\nNa\xc3\xa7\xc3\xa3o")));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String::fromUTF8 ("a\r\nb\r\nNa\xc3\xa7\xc3\xa3o"));
    // Three bytes for each of the two lines, then seven for the last word, whose two accented
    // letters take two bytes each. A byte order mark would make it 16.
    EXPECT_EQ (bytes.getSize(), 13u);
    EXPECT_EQ (filesInFolder(), 1) << "the temporary file was left behind";
}

TEST_F (SafeFiles, AFailedWriteKeepsTheOldFileWhole)
{
    const auto target = folder.getChildFile ("preset.json");
    ASSERT_TRUE (services::writeTextFile (target, "old"));
    {
        // The text is 9000 bytes, far past the 64 given here. The inner block ends the object's
        // life before the old file is read back.
        const FileSizeLimit fullDisk (64);
        EXPECT_FALSE (services::writeTextFile (target, juce::String::repeatedString ("new text ", 1000)));
    }
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (filesInFolder(), 1);

    // A target that cannot be replaced (a folder stands there) fails too and leaves nothing beside it.
    const auto folderTarget = folder.getChildFile ("taken.json");
    // Puts a file in the folder, so it is not an empty one that could simply be removed.
    folderTarget.getChildFile ("inside").create();
    EXPECT_FALSE (services::writeTextFile (folderTarget, "text"));
    EXPECT_TRUE (folderTarget.isDirectory());
    EXPECT_EQ (filesInFolder(), 1);
}

TEST (LegalFileStem, NamesStayInsideTheirFolder)
{
    struct Case { const char* name; const char* typed; const char* stem; };
    // Illegal characters go first and leading dots after them, so "../../etc/passwd" becomes
    // "....etcpasswd" and then "etcpasswd". Nothing may remain, so a caller has to expect an empty
    // stem. Some literals are split in two because a letter from A to F straight after a hex
    // escape would be read as part of it.
    const Case cases[] = {
        { "trimmed", "  Solo  ", "Solo" },
        { "separators dropped", "../../etc/passwd", "etcpasswd" },
        { "backslashes dropped", "a\\b", "ab" },
        { "parent reference", "..", "" },
        { "only illegal characters", "/:*?", "" },
        { "hidden file", ".clean", "clean" },
        { "blank", "   ", "" },
        { "colon dropped inside", "Lead: 2", "Lead 2" },
        { "dots inside kept", "v1.2", "v1.2" },
        { "escaping to the hidden parent", "../../escape", "escape" },
        { "right-to-left override", "Lead \xe2\x80\xaenosj.exe", "Lead nosj.exe" },
        { "isolates and marks", "\xe2\x81\xa7" "A\xe2\x80\x8f\xd8\x9c\xe2\x81\xa9" "B", "AB" },
        { "control characters", "Line\nbreak\x7f\xc2\x85", "Linebreak" },
        { "override before a dot", "\xe2\x80\xae.hidden", "hidden" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both sides go through fromUTF8 because some rows hold bytes outside ASCII.
        EXPECT_EQ (services::legalFileStem (juce::String::fromUTF8 (c.typed)), juce::String::fromUTF8 (c.stem));
    }

    // As many characters as a preset's name holds, fewer where they would not fit a file name's bytes.
    const auto letters = juce::String::repeatedString ("a", 300);
    EXPECT_EQ (services::legalFileStem (letters), letters.substring (0, services::maxFileStemLength));
    // Each character takes three bytes, 600 in all, so the byte limit cuts it before the character
    // limit alone would make it fit.
    const auto wide = juce::String::repeatedString (juce::String::fromUTF8 ("\xe6\xb0\xb4"), 200);
    const auto stem = services::legalFileStem (wide);
    EXPECT_GT (stem.length(), 60);
    // The extension takes 5 bytes and 15 are left for the temporary file's addition, so the stem
    // may have 235: at most 78 of these characters.
    EXPECT_LE (stem.getNumBytesAsUTF8() + juce::String (".json").length() + 15, 255u) << "the file and its temporary fit";
    // Shows that the cut falls between characters and never inside one.
    EXPECT_TRUE (wide.startsWith (stem));
}
} // namespace
