/*
 * Keeps a map from file path to chosen kind as JSON text in the settings. Each change reads the
 * whole object through stored, edits it in memory and writes it back, so nothing is cached between
 * calls.
 */
#include "services/settings/CaptureKinds.h"

#include "services/files/DamagedFiles.h"
#include "services/settings/SettingKeys.h"

namespace services::captureKinds
{
juce::var stored (juce::PropertiesFile& settings)
{
    const auto text = settings.getValue (settingKeys::namKinds);
    if (text.isEmpty())
        return new juce::DynamicObject();
    // The reader refuses an object of more than `maxFiles` keys.
    if (const auto parsed = rig::bounded::parseJson (text); parsed.getDynamicObject() != nullptr)
        return parsed;
    if (keepDamagedText (settings.getFile().getSiblingFile ("namKinds.json"), text) != juce::File())
        settings.removeValue (settingKeys::namKinds);
    return new juce::DynamicObject();
}

void remember (juce::PropertiesFile& settings, const juce::String& path, int kind)
{
    const auto kinds = stored (settings);
    auto& files = kinds.getDynamicObject()->getProperties();
    if (kind > 0)
    {
        // Only a new path can push out the first one. Choosing again for a listed path changes its
        // value in place, so it keeps its position.
        if (! files.contains (path) && files.size() >= maxFiles)
            files.remove (files.getName (0));
        files.set (path, kind);
    }
    else
    {
        files.remove (path);
    }
    settings.setValue (settingKeys::namKinds, juce::JSON::toString (kinds, true));
}
} // namespace services::captureKinds
