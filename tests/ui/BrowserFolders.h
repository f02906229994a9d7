#pragma once

#include "app/AppSettings.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <unistd.h>

namespace testing_support
{
/** A capture folder and an IR folder of this test alone, set as "namFolder" and "irFolder" while it lives;
    "namKinds" starts empty. */
struct BrowserFolders
{
    BrowserFolders()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("tarvolen-browser-" + juce::String ((juce::int64) getpid()) + "-" + test->test_suite_name()
                                  + "-" + test->name());
        root.deleteRecursively();
        captures = root.getChildFile ("Capturas");
        irs = root.getChildFile ("IRs");
        captures.createDirectory();
        irs.createDirectory();
        auto& settings = rig::appSettings();
        settings.setValue (rig::settingKeys::namFolder, captures.getFullPathName());
        settings.setValue (rig::settingKeys::irFolder, irs.getFullPathName());
        settings.removeValue (rig::settingKeys::namKinds);
    }

    ~BrowserFolders()
    {
        auto& settings = rig::appSettings();
        settings.removeValue (rig::settingKeys::namFolder);
        settings.removeValue (rig::settingKeys::irFolder);
        settings.removeValue (rig::settingKeys::namKinds);
        root.deleteRecursively();
    }

    /** A capture file that says what it captured ("amp", "amp_cab", "pedal"...). */
    juce::File capture (const juce::String& relativePath, const juce::String& gearType) const
    {
        const auto file = captures.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("{\"version\": \"0.5.4\", \"metadata\": {\"gear_type\": \"" + gearType + "\"}}");
        return file;
    }

    juce::File root;
    juce::File captures;
    juce::File irs;
};
} // namespace testing_support
