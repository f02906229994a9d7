/*
 * Checks the folder walk against real files, links and a pipe in a temporary folder: which files
 * it hands over, when it reports being cut short, and how it counts names it cannot hand over. The
 * tests share one helper, which collects the paths relative to the root and passes the walk's
 * report back.
 */
#include "services/files/FolderWalk.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace
{
juce::StringArray walked (const juce::File& root, const services::WalkLimits& limits, services::WalkReport* report = nullptr,
                          const std::atomic<bool>* stop = nullptr)
{
    juce::StringArray paths;
    const auto r = services::walkFiles (root, [&] (const juce::File& f) {
        paths.add (f.getRelativePathFrom (root));
        return true;
    }, limits, stop);
    if (report != nullptr)
        *report = r;
    // The system lists folders in no fixed order, so the paths are sorted before they are
    // compared.
    paths.sort (false);
    return paths;
}

TEST (FolderWalk, StaysInsideEntersEachFolderOnceAndPassesOverWhatIsNoFile)
{
    testcat::TempFolder temp;
    const auto root = temp.folder.getChildFile ("root");
    const auto outside = temp.folder.getChildFile ("outside");
    ASSERT_TRUE (root.getChildFile ("a/b").createDirectory());
    ASSERT_TRUE (outside.createDirectory());
    root.getChildFile ("a/b/deep.nam").create();
    outside.getChildFile ("far.nam").create();
    ASSERT_TRUE (juce::File ("/").createSymbolicLink (root.getChildFile ("disk"), true));
    ASSERT_TRUE (outside.createSymbolicLink (root.getChildFile ("elsewhere"), true));
    // A link back to the root: a walk that followed it each time would go round in circles.
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("a/up"), true));
    ASSERT_TRUE (outside.getChildFile ("far.nam").createSymbolicLink (root.getChildFile ("linked.nam"), true));
    ASSERT_EQ (::mkfifo (root.getChildFile ("fifo.nam").getFullPathName().toRawUTF8(), 0600), 0);

    services::WalkReport report;
    // The link to a single file is handed over under its own path, though its target lies outside.
    // Links to folders outside are not entered, so far.nam does not appear.
    EXPECT_EQ (walked (root, {}, &report), juce::StringArray ({ "a/b/deep.nam", "linked.nam" }));
    EXPECT_FALSE (report.cut);
}

TEST (FolderWalk, StopsAtItsLimitsOrWhenToldAndSaysSo)
{
    testcat::TempFolder temp;
    const auto root = temp.folder;
    ASSERT_TRUE (root.getChildFile ("1/2/3").createDirectory());
    root.getChildFile ("1/2/3/deepest.wav").create();
    for (int i = 0; i < 10; ++i)
        root.getChildFile ("f" + juce::String (i) + ".wav").create();

    struct Case
    {
        const char* name;
        services::WalkLimits limits;
        bool stopped;
        int expectedFiles;
    };
    // The walk looks at the top level first, in the order the system lists it: the files among its first five
    // entries are the ones handed over before a cut at five.
    int filesInFirstFive = 0, listed = 0;
    for (const auto& entry : std::filesystem::directory_iterator (root.getFullPathName().toStdString()))
        if (listed++ < 5)
            filesInFirstFive += entry.is_regular_file() ? 1 : 0;
    ASSERT_GE (filesInFirstFive, 4) << "one folder among eleven entries";

    // The limits are the depth, then the number of entries. The tree holds eleven files;
    // deepest.wav lies three folders down, so a depth of two leaves the ten at the top.
    const Case cases[] = {
        { "no limit reached", { 16, 1000 }, false, 11 },
        { "two folders down at most", { 2, 1000 }, false, 10 },
        { "five entries", { 16, 5 }, false, filesInFirstFive },
        { "told to stop", { 16, 1000 }, true, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const std::atomic<bool> stop { c.stopped };
        services::WalkReport report;
        const auto files = walked (root, c.limits, &report, &stop);
        // Anything short of all eleven files has to be reported as cut.
        EXPECT_EQ (report.cut, c.expectedFiles != 11);
        EXPECT_EQ (files.size(), c.expectedFiles);
    }
}

TEST (FolderWalk, NamesThatAreNotUtf8AreCounted)
{
    testcat::TempFolder temp;
    temp.folder.getChildFile ("fine.wav").create();
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte. The name goes to
    // fopen as raw bytes, without passing through a juce::String.
    const auto unnamed = temp.folder.getFullPathName().toStdString() + "/\xc3\x28.wav";
    std::FILE* f = std::fopen (unnamed.c_str(), "w");
    ASSERT_NE (f, nullptr);
    std::fclose (f);

    services::WalkReport report;
    EXPECT_EQ (walked (temp.folder, {}, &report), juce::StringArray ({ "fine.wav" }));
    EXPECT_EQ (report.unnamedFiles, 1);
}
} // namespace
