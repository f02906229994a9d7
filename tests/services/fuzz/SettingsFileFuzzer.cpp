// Feeds arbitrary bytes to the start-up's reading of a settings file: the check that sets an unreadable one
// aside, then JUCE's reading of what it let through, every key read back and one change saved, which makes
// JUCE parse every value as XML once more.

#include "services/settings/AppSettings.h"
#include "services/files/DamagedFiles.h"

#include <cstdint>

namespace
{
const juce::File& scratchFolder()
{
    static const juce::File folder = [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("tarvolen-settings-fuzzer-" + juce::String (juce::Time::currentTimeMillis()) + "-"
                                    + juce::String (juce::Random::getSystemRandom().nextInt()));
        f.createDirectory();
        return f;
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = scratchFolder().getChildFile ("Tarvolen.settings");
    file.replaceWithData (data, size);

    if (const auto keptAs = services::setAsideUnreadableSettings (file); keptAs != juce::File())
    {
        keptAs.deleteFile();
        services::takeSetAsideNote();
        return 0;
    }

    juce::PropertiesFile settings (file, services::settingsOptions ("Tarvolen"));
    const auto& all = settings.getAllProperties();
    for (int i = 0; i < all.size(); ++i)
        settings.getXmlValue (all.getAllKeys()[i]);
    settings.setValue ("fuzzed", (int) size);
    return 0;
}
