#pragma once

#include "services/settings/AppSettings.h"
#include "tests/support/TempFolder.h"

namespace testing_support
{
/** A capture folder and an IR folder of this test alone, set as "namFolder" and "irFolder" while it lives;
    "namKinds" starts empty. */
struct BrowserFolders
{
    BrowserFolders()
    {
        captures.createDirectory();
        irs.createDirectory();
        auto& settings = services::appSettings();
        settings.setValue (services::settingKeys::namFolder, captures.getFullPathName());
        settings.setValue (services::settingKeys::irFolder, irs.getFullPathName());
        settings.removeValue (services::settingKeys::namKinds);
    }

    ~BrowserFolders()
    {
        auto& settings = services::appSettings();
        settings.removeValue (services::settingKeys::namFolder);
        settings.removeValue (services::settingKeys::irFolder);
        settings.removeValue (services::settingKeys::namKinds);
    }

    /** A capture file that says what it captured ("amp", "amp_cab", "pedal"...). */
    juce::File capture (const juce::String& relativePath, const juce::String& gearType) const
    {
        const auto file = captures.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("{\"version\": \"0.5.4\", \"metadata\": {\"gear_type\": \"" + gearType + "\"}}");
        return file;
    }

    testcat::TempFolder temp { "browser" };
    juce::File root = temp.folder;
    juce::File captures = root.getChildFile ("Capturas");
    juce::File irs = root.getChildFile ("IRs");
};
} // namespace testing_support
