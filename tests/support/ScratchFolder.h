#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <unistd.h>

namespace testing_support
{
/**
    A fresh folder under the system's temporary folder that belongs to the running test alone: named by the
    process id and the test's name, so test processes that ctest runs side by side never share one. Deleted
    with the object.
*/
class ScratchFolder
{
public:
    ScratchFolder()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const juce::String testName = test != nullptr ? juce::String (test->test_suite_name()) + "." + test->name() : "no-test";
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile (juce::File::createLegalFileName ("tarvolen-" + juce::String ((int) ::getpid()) + "-" + testName));
        // A folder left by an earlier process that had the same id.
        folder.deleteRecursively();
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;
};
} // namespace testing_support
