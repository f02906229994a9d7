/*
 * Checks that blocks whose files have gone are pointed at files of the same name found below a
 * folder, and that the search for them stays bounded. Each test builds a real tree with links and
 * loops in a temporary folder. The synchronous tests collect the missing names from a preset,
 * search for them and write the paths found back into the same preset. The background test instead
 * receives its result through the message loop, so it has to pump that loop before looking.
 */
#include "services/files/MissingBlockFiles.h"
#include "services/files/MissingFileSearch.h"
#include "tests/rig/model/MessageLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// GoogleTest makes a new fixture for each test, so each one starts with an empty `root`.
struct MissingBlockFiles : ::testing::Test
{
    // The process id and the test name keep test processes running side by side out of each
    // other's folders.
    juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("tarvolen-missing-files-" + juce::String ((int) getpid()) + "-"
                                            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // One level below `scratch`, so a test can put files outside the searched folder and still
    // have them removed. It is initialised from `scratch` and must stay declared after it.
    juce::File root = scratch.getChildFile ("Tarvolen");

    MissingBlockFiles() { scratch.deleteRecursively(); root.createDirectory(); }
    // Some trees hold a link to the whole disk. JUCE's deleteRecursively does not follow links
    // unless asked to, so only the link itself goes.
    ~MissingBlockFiles() override { scratch.deleteRecursively(); }

    juce::File make (const juce::String& relativePath) const
    {
        const auto file = root.getChildFile (relativePath);
        // Also makes the parent folders. The file stays empty, as these tests look only at names
        // and paths.
        file.create();
        return file;
    }

    /** A preset whose path 0 holds one block per (type, file) pair. */
    static juce::var presetWith (std::initializer_list<std::pair<const char*, juce::String>> blocks)
    {
        juce::Array<juce::var> list;
        for (const auto& [type, file] : blocks)
        {
            // The var made from this pointer counts references to the object and frees it with the
            // last one.
            auto* block = new juce::DynamicObject();
            block->setProperty ("type", type);
            block->setProperty ("file", file);
            list.add (juce::var (block));
        }
        auto* path = new juce::DynamicObject();
        path->setProperty ("blocks", list);
        auto* preset = new juce::DynamicObject();
        preset->setProperty ("paths", juce::Array<juce::var> { juce::var (path) });
        return juce::var (preset);
    }

    // Changes the caller's preset although it is passed as const: a var holding an object shares
    // it instead of copying it.
    static void relink (const juce::var& preset, const juce::File& searchRoot)
    {
        // The `services::` is needed, since the fixture here has the same name.
        const services::MissingBlockFiles missing (preset);
        missing.relink (services::findFilesByName (searchRoot, missing.names()));
    }

    static juce::String fileOf (const juce::var& preset, int block) { return preset["paths"][0]["blocks"][block]["file"].toString(); }
};

TEST_F (MissingBlockFiles, FoundByNameOnlyWhenTheNameFitsTheBlockType)
{
    // The block asks for CLEAN.nam, so finding this file shows that letter case does not matter.
    const auto capture = make ("Capturas/amps/Clean.nam");
    const auto response = make ("IRs/V30.wav");
    const auto kept = make ("elsewhere/Kept.nam");
    // Really present under the wanted name, so block 4 is refused for the kind of file and not
    // because nothing was found.
    make ("Plugins externos/lista.xml");

    // The second path uses backslashes, so its file name has to be taken after the last of those:
    // v30.WAV, which finds V30.wav. The fourth file exists and its path stays as it is.
    const auto preset = presetWith ({
        { "nam", "/old/disk/CLEAN.nam" },
        { "ir", "C:\\Users\\me\\IRs\\v30.WAV" },
        { "nam", "~/Music/Clean.nam" },
        { "nam", kept.getFullPathName() },
        { "nam", "/old/lista.xml" },
        { "amp_brit", "/old/Clean.nam" },
        { "nam", "/old/Nowhere.nam" },
    });
    relink (preset, root);

    EXPECT_EQ (fileOf (preset, 0), capture.getFullPathName());
    EXPECT_EQ (fileOf (preset, 1), response.getFullPathName());
    EXPECT_EQ (fileOf (preset, 2), capture.getFullPathName()) << "a \"~\" path is no path the rig can load";
    EXPECT_EQ (fileOf (preset, 3), kept.getFullPathName());
    EXPECT_EQ (fileOf (preset, 4), "/old/lista.xml") << "a capture block is never handed another kind of file";
    EXPECT_EQ (fileOf (preset, 5), "/old/Clean.nam") << "a type without files takes none";
    EXPECT_EQ (fileOf (preset, 6), "/old/Nowhere.nam");
}

TEST_F (MissingBlockFiles, TheSearchStaysInsideTheFolderWalkingLoopsOnce)
{
    const auto outside = scratch.getChildFile ("outside");
    outside.getChildFile ("deep").createDirectory();
    outside.getChildFile ("deep/Far.nam").create();
    outside.getChildFile ("Single.nam").create();
    // The object is the target and the argument is the link to be made, here and below. This one
    // leads from `deep` back to its own parent.
    ASSERT_TRUE (outside.createSymbolicLink (outside.getChildFile ("deep/again"), true));
    root.getChildFile ("Capturas").createDirectory();
    ASSERT_TRUE (outside.createSymbolicLink (root.getChildFile ("Capturas/linked"), true));
    // Following this link would take the walk through the whole file system.
    ASSERT_TRUE (juce::File ("/").createSymbolicLink (root.getChildFile ("Capturas/disk"), true));
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("Capturas/up"), true));
    ASSERT_TRUE (outside.getChildFile ("Single.nam").createSymbolicLink (root.getChildFile ("Capturas/Single.nam"), true));

    const auto preset = presetWith ({ { "nam", "/gone/Far.nam" }, { "nam", "/gone/Single.nam" }, { "nam", "/gone/Absent.nam" } });
    relink (preset, root);
    EXPECT_EQ (fileOf (preset, 0), "/gone/Far.nam") << "a folder outside is not walked, linked or not";
    // The block gets the path of the link inside the folder, not that of the file it points to.
    EXPECT_EQ (fileOf (preset, 1), root.getChildFile ("Capturas/Single.nam").getFullPathName()) << "a linked file is a file";
    EXPECT_EQ (fileOf (preset, 2), "/gone/Absent.nam");
}

// A tree no search may stay in: a link to the whole disk, a loop of links and a crowded folder (the walk's own
// limits are tested with the walk).
TEST_F (MissingBlockFiles, TheSearchRunsOffTheCallerAndOnlyTheLatestIsHandedOver)
{
    const auto flood = root.getChildFile ("Capturas/flood");
    ASSERT_TRUE (flood.createDirectory());
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE (flood.getChildFile ("f" + juce::String (i) + ".wav").create());
    ASSERT_TRUE (juce::File ("/").createSymbolicLink (root.getChildFile ("Capturas/disk"), true));
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("Capturas/up"), true));
    const auto early = make ("Early.nam");

    std::vector<services::FilesByName> handedOver;
    // Declared after `handedOver`, so it is destroyed first and its callback cannot outlive the
    // vector it fills.
    services::MissingFileSearch search ([&] (services::FilesByName found) { handedOver.push_back (std::move (found)); });

    // What is found is handed over only through the message loop, never inside `start`.
    search.start (root, { "nowhere.nam" });
    EXPECT_TRUE (handedOver.empty());
    search.start (root, { "early.nam", "absent.nam" });
    ASSERT_TRUE (testcat::pumpUntil ([&] { return ! handedOver.empty(); }, 60000));
    // Keeps the loop running after the first result, so that a late one from the replaced search
    // would show in the count.
    testcat::pumpFor (200);
    ASSERT_EQ (handedOver.size(), 1u) << "the search started first was dropped";
    // Keys are the names as asked for, in lower case, and the file keeps its own spelling. A name
    // that was not found has no entry.
    EXPECT_EQ (handedOver[0], (services::FilesByName { { "early.nam", early } }));

    // Cancelled, or replaced while its result waits for the message loop: nothing of it arrives.
    search.start (root, { "early.nam" });
    search.cancel();
    testcat::pumpFor (200);
    EXPECT_EQ (handedOver.size(), 1u);

    // Left running: ending the search with its owner does not wait for the whole tree.
    search.start (root, { "nowhere.nam" });
}

TEST_F (MissingBlockFiles, TheWalkIsBoundedSoAFileBeyondItsLimitsIsNotFound)
{
    juce::File deep = root;
    // Nests twenty folders, d0 to d19, with the file in the innermost.
    for (int level = 0; level < 20; ++level)
        deep = deep.getChildFile ("d" + juce::String (level));
    ASSERT_TRUE (deep.getChildFile ("Deep.nam").create());
    const auto found = services::findFilesByName (root, { "deep.nam" });
    EXPECT_TRUE (found.empty());

    // Set before the search begins. Near.nam lies directly in `root`, so depth is not what keeps
    // it from being found.
    std::atomic<bool> stop { true };
    make ("Near.nam");
    EXPECT_TRUE (services::findFilesByName (root, { "near.nam" }, &stop).empty()) << "a stopped search finds nothing more";
}
} // namespace
