#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace testcat
{
/**
    A folder of the running test's own under the system's temporary folder, deleted with the object. Its name
    holds the process id, the test's name and a count, so test processes that ctest runs side by side, and two
    folders of one test, never meet.
*/
struct TempFolder
{
    explicit TempFolder (const juce::String& purpose = "rigtest")
    {
        static int made = 0;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const juce::String testName = test != nullptr ? juce::String (test->test_suite_name()) + "." + test->name() : "none";
        const auto name = "tarvolen-" + purpose + "-" + juce::String ((int) getpid()) + "-"
                          + juce::File::createLegalFileName (testName) + "-"
                          + juce::String (++made);
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
        folder.deleteRecursively(); // left behind by an earlier process that had this id and was killed
        if (! folder.createDirectory())
            ADD_FAILURE() << "cannot create " << folder.getFullPathName();
    }
    ~TempFolder() { folder.deleteRecursively(); }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    /** A small file of that name in the folder. */
    juce::File file (const juce::String& name) const
    {
        const auto f = folder.getChildFile (name);
        f.replaceWithText ("x");
        return f;
    }

    juce::File folder;
};
} // namespace testcat
