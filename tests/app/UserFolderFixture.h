#pragma once

#include "app/BrevoxProcessor.h"
#include "services/settings/AppSettings.h"
#include "services/files/UserRoot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace testing_support
{
/** A processor built on empty settings, over a user folder whose presets and block presets start empty. */
struct UserFolderTest : ::testing::Test
{
    // Before the processor: it reads the foot mode and the MIDI map from the settings when built.
    const bool settingsCleared = (services::appSettings().clear(), true);

    UserFolderTest()
    {
        for (const auto* sub : { "Presets", "Presets de bloco" })
            services::userRoot().getChildFile (sub).deleteRecursively();
        tv::PresetLibrary::presetFolder();
    }

    /** A preset file in the preset folder, written as given. */
    static juce::File writePreset (const juce::String& fileName, const juce::String& json)
    {
        const auto file = tv::PresetLibrary::presetFolder().getChildFile (fileName);
        file.replaceWithText (json);
        return file;
    }

    /** `count` presets "p00.json" upwards, each an empty rig named after its number. */
    static void writePresets (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto number = juce::String (i).paddedLeft ('0', 2);
            writePreset ("p" + number + ".json", "{\"name\": \"P" + number + "\", \"paths\": []}");
        }
    }

    float parameter (const juce::String& id) { return p.parts().parameters.getRawParameterValue (id)->load(); }

    void setPlainParameter (const juce::String& id, float plainValue)
    {
        p.parts().parameters.getParameter (id)->setValueNotifyingHost (p.parts().parameters.getParameterRange (id).convertTo0to1 (plainValue));
    }

    BrevoxProcessor p;
};

/**
    Files of this process cannot grow past `bytes` while it lives: a write beyond fails as on a full disk.
    Works for every user, root included, where a read-only folder would not stop the write.
*/
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limited = saved;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace testing_support
