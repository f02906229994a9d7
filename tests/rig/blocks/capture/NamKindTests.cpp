/*
 * Checks how rig::namKindFromFile derives a kind from the gear_type text in a model file, and when
 * it answers from memory instead of reading again. The fixture writes files into a temporary
 * folder; the tests pass them, or paths with no file behind them, to the function and compare the
 * result. Answers outlive a call, so a file's path and modification time matter as much as its
 * contents.
 */
#include "rig/blocks/capture/NamKind.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace
{
class NamKindProbe : public ::testing::Test
{
protected:
    juce::File write (const juce::String& name, const std::string& text)
    {
        const auto file = folder.getChildFile (name);
        // The explicit size keeps a leading zero byte in the text; a C string would end there.
        file.replaceWithData (text.data(), text.size());
        return file;
    }

    testcat::TempFolder temp { "namkind" };
    // Initialised from temp, so it must stay declared after it.
    const juce::File folder = temp.folder;
};

std::string model (const std::string& metadata)
{
    return R"({"version": "0.5.4", "metadata": {)" + metadata + R"(}, "architecture": "Linear", "weights": [1.0]})";
}
} // namespace

TEST_F (NamKindProbe, ReadsTheGearTypeNearTheStartOfTheFile)
{
    struct Case
    {
        const char* name;
        std::string text;
        rig::NamKind expected;
    };
    // The boundary case has 32750 spaces and 17 characters of key and value, ending at offset
    // 32766, inside the 32768 bytes. It has no braces, so the text need not be valid JSON to be
    // classified.
    const Case cases[] = {
        { "amp with cabinet", model (R"("gear_type": "amp_cab")"), rig::NamKind::ampWithCab },
        { "spaces and a capital letter", model (R"("gear_type"  :  "Pedal")"), rig::NamKind::pedal },
        { "no space after the colon", model (R"("gear_type":"preamp")"), rig::NamKind::amp },
        { "amp with pedal and cabinet", model (R"("gear_type": "amp_pedal_cab")"), rig::NamKind::ampWithCab },
        { "unknown gear", model (R"("gear_type": "studio")"), rig::NamKind::unclassified },
        { "null value", model (R"("gear_type": null)"), rig::NamKind::unclassified },
        { "numeric value", model (R"("gear_type": 3)"), rig::NamKind::unclassified },
        { "no key", model (R"("gear_make": "Amp")"), rig::NamKind::unclassified },
        { "key past the first 32 KB", std::string (32768, ' ') + model (R"("gear_type": "amp")"), rig::NamKind::unclassified },
        { "key just inside the first 32 KB", std::string (32768 - 18, ' ') + R"("gear_type":"amp")", rig::NamKind::amp },
        { "text starts with a zero byte", std::string (1, '\0') + model (R"("gear_type": "amp")"), rig::NamKind::unclassified },
        { "value without its closing quote", R"({"gear_type": "pedal)", rig::NamKind::pedal },
    };
    // Gives every case its own path, case0.nam to case11.nam, so that no case can meet an answer
    // remembered for another.
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (rig::namKindFromFile (write ("case" + juce::String (index++) + ".nam", c.text)), c.expected);
    }
}

TEST_F (NamKindProbe, MissingFileIsUnclassified)
{
    EXPECT_EQ (rig::namKindFromFile (folder.getChildFile ("absent.nam")), rig::NamKind::unclassified);
    EXPECT_EQ (rig::namKindFromFile (juce::File()), rig::NamKind::unclassified);
}

TEST_F (NamKindProbe, RemembersAnUnchangedFileAndRereadsATouchedOne)
{
    const auto file = write ("cached.nam", model (R"("gear_type": "amp")"));
    EXPECT_EQ (rig::namKindFromFile (file), rig::NamKind::amp);

    // New contents under the old modification time: the remembered answer stands, so the file was not read.
    const std::filesystem::path path = file.getFullPathName().toStdString();
    const auto stamp = std::filesystem::last_write_time (path);
    write ("cached.nam", model (R"("gear_type": "pedal")"));
    // Must follow the write, which sets a new modification time. The new text is two bytes longer,
    // so the next check also shows that a changed size alone does not cause a reread.
    std::filesystem::last_write_time (path, stamp);
    EXPECT_EQ (rig::namKindFromFile (file), rig::NamKind::amp);

    std::filesystem::last_write_time (path, stamp + std::chrono::milliseconds (5));
    EXPECT_EQ (rig::namKindFromFile (file), rig::NamKind::pedal);
}
