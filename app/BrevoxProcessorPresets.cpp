// The preset object: what preset files and the processor's saved state hold, and how it is applied.
#include "app/BrevoxProcessor.h"

#include "app/UserRoot.h"

namespace
{
// A block file that is missing where the preset says is looked for by its bare name in the user folder.
// The name is compared literally: a preset's text never becomes a search pattern.
juce::File findByName (const juce::String& storedPath)
{
    const auto name = storedPath.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    if (name.isEmpty())
        return {};
    for (const auto& entry : juce::RangedDirectoryIterator (rig::userRoot(), true, "*", juce::File::findFiles))
        if (entry.getFile().getFileName().equalsIgnoreCase (name))
            return entry.getFile();
    return {};
}

void relinkMissingFiles (const juce::var& preset)
{
    const auto* paths = preset["paths"].getArray();
    if (paths == nullptr)
        return;
    for (const auto& path : *paths)
    {
        const auto* blocks = path["blocks"].getArray();
        if (blocks == nullptr)
            continue;
        for (const auto& block : *blocks)
        {
            const auto stored = block["file"].toString();
            if (stored.isEmpty())
                continue;
            const bool absolute = stored.startsWithChar ('~') || stored.startsWithChar ('/');
            if (absolute && juce::File (stored).existsAsFile())
                continue;
            if (auto* object = block.getDynamicObject())
                if (const auto found = findByName (stored); found != juce::File())
                    object->setProperty ("file", found.getFullPathName());
        }
    }
}
} // namespace

juce::var BrevoxProcessor::presetJson() const
{
    auto preset = rig.toJson();
    if (const auto plugins = externalFx.toJson(); ! plugins.isVoid())
        if (auto* object = preset.getDynamicObject())
            object->setProperty ("externalFx", plugins);
    juce::Array<juce::var> footswitchOn;
    for (int row = 0; row < numFootswitches; ++row)
    {
        const auto blocks = rig.footswitchBlocks (row);
        footswitchOn.add (blocks.empty() ? footswitchParams[(size_t) row]->load() > 0.5f : blocks.front()->on.load());
    }
    if (auto* object = preset.getDynamicObject())
        object->setProperty ("footswitchOn", footswitchOn);
    return preset;
}

void BrevoxProcessor::applyRigJson (const juce::var& preset)
{
    relinkMissingFiles (preset);
    externalFx.fromJson (preset["externalFx"]);
    const auto warnings = rig.fromJson (preset);

    const auto* stored = preset["footswitchOn"].getArray();
    for (int row = 0; row < numFootswitches; ++row)
    {
        if (! rig.footswitchBlocks (row).empty())
            continue;
        const bool on = stored != nullptr && row < stored->size() && (bool) (*stored)[row];
        if (auto* param = parameters.getParameter ("fs" + juce::String (row + 1)))
            param->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }
    if (auto* snapshot = parameters.getParameter ("snapshot"))
        snapshot->setValueNotifyingHost (parameters.getParameterRange ("snapshot").convertTo0to1 (
            (float) juce::jlimit (0, rig::Rig::numScenes - 1, rig.scene.load())));

    statusText = warnings;
    sendChangeMessage();
}
