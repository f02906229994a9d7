// Preset files: the preset object, applying it, the preset folder's list, banks, codes and names.
#include "app/BrevoxProcessor.h"

#include "rig/services/MissingBlockFiles.h"
#include "rig/services/SafeFiles.h"
#include "rig/services/UserRoot.h"

namespace
{
constexpr juce::uint32 presetListLifetimeMs = 1000;

// Position of `file` in the list by `isSameFile`, or -1 when it is not there.
int indexOf (const juce::Array<juce::File>& list, const juce::File& file)
{
    for (int i = 0; i < list.size(); ++i)
        if (rig::isSameFile (list.getReference (i), file))
            return i;
    return -1;
}
} // namespace

juce::var BrevoxProcessor::presetJson() const
{
    auto preset = rig.toJson();
    // The plug-in slots are left out when the host has none.
    if (const auto plugins = externalFx.toJson(); ! plugins.isVoid())
        if (auto* object = preset.getDynamicObject())
            object->setProperty ("externalFx", plugins);
    juce::Array<juce::var> footswitchOn;
    for (int row = 0; row < numFootswitches; ++row)
    {
        const auto blocks = rig.footswitchBlocks (row);
        // A row with blocks stores its first block's state; a row without any stores its own
        // switch parameter, on above 0.5.
        footswitchOn.add (blocks.empty() ? footswitchParams[(size_t) row]->load() > 0.5f : blocks.front()->on.load());
    }
    if (auto* object = preset.getDynamicObject())
        object->setProperty ("footswitchOn", footswitchOn);
    return preset;
}

// Having `paths` is the whole test; what it holds is not checked. A var that is no object gives a
// null pointer here, so it is refused too.
bool BrevoxProcessor::isPresetObject (const juce::var& preset)
{
    const auto* object = preset.getDynamicObject();
    return object != nullptr && object->hasProperty ("paths");
}

void BrevoxProcessor::applyRigJson (const juce::var& preset)
{
    // Anything else is not ours: applying only its plug-ins and switches would half-change the rig.
    if (! isPresetObject (preset))
        return;

    // A var shares its object, so whatever is changed here is what `rig.fromJson` reads below.
    rig::relinkMissingBlockFiles (preset, rig::userRoot());
    externalFx.fromJson (preset["externalFx"]);
    const auto warnings = rig.fromJson (preset);

    const auto* stored = preset["footswitchOn"].getArray();
    for (int row = 0; row < numFootswitches; ++row)
    {
        // Asked of the new rig, so this loop has to follow `rig.fromJson`. Rows with blocks are
        // skipped: their state lives in the blocks, and `presetJson` reads it from there.
        if (! rig.footswitchBlocks (row).empty())
            continue;
        // A missing or shorter list leaves the remaining rows off.
        const bool on = stored != nullptr && row < stored->size() && (bool) (*stored)[row];
        setPlainParameter ("fs" + juce::String (row + 1), on ? 1.0f : 0.0f);
    }
    // The parameter follows the scene the rig now holds, clamped to the valid range.
    setPlainParameter ("snapshot", (float) juce::jlimit (0, rig::Rig::numScenes - 1, rig.scene.load()));

    // Block uids start again with every rig: a request left for the old one could name another block now.
    pendingFootswitchAssign = {};
    statusText = warnings;
    sendChangeMessage();
}

// Takes the value in the parameter's own units and normalises it, as the host expects 0..1:
// snapshot 2 of the choices 0..5 is sent as 0.4. An unknown id does nothing.
void BrevoxProcessor::setPlainParameter (const juce::String& id, float plainValue)
{
    if (auto* param = parameters.getParameter (id))
        param->setValueNotifyingHost (parameters.getParameterRange (id).convertTo0to1 (plainValue));
}

// Shows the text and hands it back, so a caller can fail in one statement; an empty string means
// success.
juce::String BrevoxProcessor::reportFailure (const juce::String& text)
{
    statusText = text;
    sendChangeMessage();
    return text;
}

//======================================================================================================
juce::File BrevoxProcessor::presetFolder()
{
    const auto folder = rig::userRoot().getChildFile ("Presets");
    folder.createDirectory();
    return folder;
}

// Reads the folder again only when the cached list has expired or was invalidated. The reference
// is to the cache itself, which a later call may refill.
const juce::Array<juce::File>& BrevoxProcessor::refreshedPresetList() const
{
    const auto now = juce::Time::getMillisecondCounter();
    // Unsigned subtraction keeps the age right when the millisecond counter wraps to zero.
    if (presetListTime != 0 && now - presetListTime <= presetListLifetimeMs)
        return presetList;

    presetList.clearQuick();
    for (const auto& entry : juce::RangedDirectoryIterator (presetFolder(), false, "*", juce::File::findFiles))
        if (entry.getFile().getFileExtension().equalsIgnoreCase (".json"))
            presetList.add (entry.getFile());
    // Preset indices, banks and codes are positions in this order, so it cannot be left to the
    // directory scan.
    std::sort (presetList.begin(), presetList.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });
    // Zero is reserved for "scan again", so a counter reading of 0 is stored as 1.
    presetListTime = juce::jmax<juce::uint32> (1, now);
    return presetList;
}

juce::Array<juce::File> BrevoxProcessor::getPresetList() const
{
    return refreshedPresetList();
}

int BrevoxProcessor::getCurrentPresetIndex() const
{
    return indexOf (refreshedPresetList(), currentPresetFile);
}

juce::String BrevoxProcessor::loadPreset (const juce::File& file)
{
    const auto preset = rig::readJsonFile (file);
    if (preset.getDynamicObject() == nullptr)
        return reportFailure ("Nao foi possivel ler o preset.");
    if (! isPresetObject (preset))
        return reportFailure ("Preset invalido.");

    applyRigJson (preset);
    currentPresetFile = file;
    // Looked up after `currentPresetFile` is set. A file outside the preset list has no index and
    // leaves the bank where it was.
    if (const int index = getCurrentPresetIndex(); index >= 0)
        presetBank = index / presetsPerBank;
    ++presetChangeCount;
    sendChangeMessage();
    return {};
}

juce::String BrevoxProcessor::savePreset (const juce::File& file)
{
    // A new file names the rig after itself; saving over the current one keeps the rig's own name.
    const bool rename = ! rig::isSameFile (file, currentPresetFile) || rig.name.isEmpty();
    const auto name = rename ? file.getFileNameWithoutExtension() : rig.name;
    auto preset = presetJson();
    preset.getDynamicObject()->setProperty ("name", name);

    if (! rig::writeTextFile (file, juce::JSON::toString (preset, false, 15)))
        return reportFailure ("Nao foi possivel salvar: " + file.getFullPathName());

    // The rig's name and current file change only once the write has succeeded.
    rig.name = name;
    currentPresetFile = file;
    // Forces a new scan, so a file just created is listed at once.
    presetListTime = 0;
    statusText = "Preset salvo: " + file.getFileName();
    sendChangeMessage();
    return {};
}

// Changes the `name` property inside the file, not the file's own name. The rest is written back
// as read from disk, so unsaved edits to the rig stay unsaved.
juce::String BrevoxProcessor::renamePreset (const juce::File& file, const juce::String& name)
{
    if (file.existsAsFile())
    {
        auto preset = rig::readJsonFile (file);
        if (! isPresetObject (preset))
            return reportFailure ("Nao foi possivel ler o preset.");
        preset.getDynamicObject()->setProperty ("name", name);
        if (! rig::writeTextFile (file, juce::JSON::toString (preset, false, 15)))
            return reportFailure ("Nao foi possivel salvar: " + file.getFullPathName());
        presetListTime = 0;
    }
    rig.name = name;
    sendChangeMessage();
    return {};
}

void BrevoxProcessor::stepPreset (int delta)
{
    const auto list = getPresetList();
    const int count = list.size();
    if (count == 0)
        return;
    const int current = indexOf (list, currentPresetFile);
    // Wraps both ways: with 5 presets, stepping -1 from 0 gives (-1 + 5) % 5 = 4. When the current
    // file is not listed, forward starts at the first preset and backward at the last.
    const int target = current >= 0 ? ((current + delta) % count + count) % count : (delta > 0 ? 0 : count - 1);
    loadPreset (list[target]);
}

void BrevoxProcessor::selectPresetIndex (int index)
{
    const auto list = getPresetList();
    if (index >= 0 && index < list.size())
        loadPreset (list[index]);
}

void BrevoxProcessor::stepPresetBank (int delta)
{
    const int banks = refreshedPresetList().size() / presetsPerBank + 1;
    // The second modulo brings a negative remainder back into range. Only the bank moves; no
    // preset is loaded.
    presetBank = ((presetBank + delta) % banks + banks) % banks;
    sendChangeMessage();
}

// Bank number from 1 in two digits, then a letter for the place in the bank: with four presets a
// bank, index 5 would be "02B".
juce::String BrevoxProcessor::presetCode (int index)
{
    if (index < 0)
        return "--";
    return juce::String (index / presetsPerBank + 1).paddedLeft ('0', 2)
         + juce::String::charToString ((juce::juce_wchar) ('A' + index % presetsPerBank));
}

juce::String BrevoxProcessor::presetDisplayName (int index) const
{
    const auto& list = refreshedPresetList();
    if (index < 0 || index >= list.size())
        return {};
    const auto& file = list.getReference (index);
    if (rig::isSameFile (file, currentPresetFile))
        return rig.name; // a rename shows before the file is saved

    // Names are cached by full path, and a file is parsed again only when its modification time
    // differs. A path not seen before gets an entry with an empty name, which also triggers the
    // read.
    auto& cached = presetNames[file.getFullPathName()];
    const auto modified = file.getLastModificationTime().toMilliseconds();
    if (cached.name.isEmpty() || cached.modified != modified)
    {
        const auto name = rig::readJsonFile (file)["name"].toString();
        cached = { modified, name.isNotEmpty() ? name : file.getFileNameWithoutExtension() };
    }
    return cached.name;
}
