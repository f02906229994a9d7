// Block presets: one block's knob settings kept in a file per name, one folder per block type, and the
// player's default for a type, "_padrao.json", which new blocks and the reset start from.
#include "app/presets/BlockPresets.h"

#include "services/files/DamagedFiles.h"
#include "services/files/SafeFiles.h"
#include "services/files/UserRoot.h"

#include <algorithm>
#include <cmath>

namespace tv
{
namespace
{
const juce::String userDefaultName = "_padrao";
// The menu is built when it opens: a folder flooded with files is read only this far.
constexpr int maxFolderEntries = 10000;

juce::File userDefaultFile (const juce::String& typeId)
{
    return BlockPresets::blockPresetFolder (typeId).getChildFile (userDefaultName + ".json");
}

/**
    Calls `use` with each parameter index and stored value of a parsed block preset, held in the parameter's
    range. Properties that name no parameter, hold a method or are not finite numbers are passed over.
*/
template <typename Use>
void forEachStoredValue (const rig::BlockType& type, const juce::var& stored, Use&& use)
{
    const auto* object = stored.getDynamicObject();
    if (object == nullptr)
        return;
    for (size_t i = 0; i < type.params.size(); ++i)
    {
        const auto& spec = type.params[i];
        if (! object->hasProperty (spec.id))
            continue;
        const auto& property = object->getProperty (spec.id);
        const double value = property;
        if (property.isMethod() || ! std::isfinite (value))
            continue;
        use (i, (float) juce::jlimit ((double) spec.min, (double) spec.max, value));
    }
}

int currentSceneOf (const rig::Block& block)
{
    return juce::jlimit (0, rig::Block::numScenes - 1, block.sceneIndex());
}
} // namespace

BlockPresets::BlockPresets (rig::Rig& r, StatusLine& s) : rig (r), status (s)
{
}

juce::File BlockPresets::blockPresetFolder (const juce::String& typeId)
{
    return services::userRoot().getChildFile ("Presets de bloco").getChildFile (typeId);
}

BlockPresets::Listing BlockPresets::listBlockPresets (const juce::String& typeId)
{
    Listing listing;
    int seen = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (blockPresetFolder (typeId), false, "*.json", juce::File::findFiles))
    {
        if (++seen > maxFolderEntries)
        {
            listing.cut = true;
            break;
        }
        if (entry.getFile().getFileNameWithoutExtension() != userDefaultName)
            listing.files.add (entry.getFile());
    }
    // Sorted before the cut, so the menu keeps the same presets whatever order the disk lists them in.
    std::sort (listing.files.begin(), listing.files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension(), false) < 0;
    });
    if (listing.files.size() > maxListed)
    {
        listing.files.removeRange (maxListed, listing.files.size());
        listing.cut = true;
    }
    return listing;
}

StatusText BlockPresets::saveBlockPreset (int blockUid, const juce::String& name)
{
    const auto* block = rig.findBlock (blockUid);
    const auto trimmed = name.trim();
    const auto stem = services::legalFileStem (trimmed);
    if (block == nullptr || stem.isEmpty())
        return status.showFailure (StatusText::of ("Nada para salvar."));

    auto* object = new juce::DynamicObject();
    const juce::var stored (object);
    for (size_t i = 0; i < block->type().params.size(); ++i)
        object->setProperty (block->type().params[i].id, (double) block->value ((int) i));

    const auto folder = blockPresetFolder (block->type().id);
    folder.createDirectory();
    const auto file = folder.getChildFile (stem + ".json");
    if (! services::writeTextFile (file, juce::JSON::toString (stored, false, 15)))
        return status.showFailure (StatusText::of ("Nao foi possivel salvar:", file.getFullPathName()));

    status.show (StatusText::of ("Ajustes do bloco salvos:", trimmed));
    return {};
}

void BlockPresets::saveAsUserDefault (int blockUid)
{
    if (saveBlockPreset (blockUid, userDefaultName).isEmpty())
        status.show (StatusText::of ("Ajustes atuais definidos como padrao deste tipo de bloco."));
}

StatusText BlockPresets::loadBlockPreset (int blockUid, const juce::File& file)
{
    auto* block = rig.findBlock (blockUid);
    if (block == nullptr)
        return {};
    const auto stored = services::readJsonFile (file);
    if (stored.getDynamicObject() == nullptr)
        return status.showFailure (StatusText::of ("Arquivo invalido."));

    // Only the scene the player is on takes the values; the other scenes keep theirs.
    forEachStoredValue (block->type(), stored, [block] (size_t i, float value) { block->setLiveAndSceneValue ((int) i, value); });
    status.changed();
    return {};
}

void BlockPresets::resetBlockToDefault (int blockUid, bool factory)
{
    auto* block = rig.findBlock (blockUid);
    if (block == nullptr)
        return;
    if (const auto userDefault = userDefaultFile (block->type().id); ! factory && userDefault.existsAsFile())
    {
        loadBlockPreset (blockUid, userDefault);
        return;
    }
    for (size_t i = 0; i < block->type().params.size(); ++i)
        block->setLiveAndSceneValue ((int) i, block->type().params[i].def);
    status.changed();
}

void BlockPresets::applyUserDefault (rig::Block& block)
{
    const auto userDefault = userDefaultFile (block.type().id);
    if (! userDefault.existsAsFile())
        return;
    const auto stored = services::readJsonFile (userDefault);
    // Unreadable, it would leave every new block of its type at the catalogue's values without a word: it goes
    // aside, and the status line says where.
    if (stored.getDynamicObject() == nullptr)
        services::setAsideDamaged (userDefault);
    forEachStoredValue (block.type(), stored, [&block] (size_t i, float value) { block.setValueInEveryScene ((int) i, value); });
    block.applyScene (currentSceneOf (block));
}
} // namespace tv
