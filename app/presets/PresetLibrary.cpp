// Preset files: the preset object, applying it, saving and renaming, stepping through the folder's list in banks.
#include "app/presets/PresetLibrary.h"

#include "rig/model/PresetReader.h"
#include "rig/model/PresetWriter.h"
#include "services/files/SafeFiles.h"
#include "services/files/UserRoot.h"

namespace tv
{
PresetLibrary::PresetLibrary (rig::Rig& r, services::ExternalFx& fx, ControlParameters& c, StatusLine& s)
    : rig (r), externalFx (fx), controls (c), status (s)
{
}

juce::var PresetLibrary::presetJson() const
{
    auto preset = rig::writePreset (rig);
    // The plug-in slots are left out when the host has none.
    if (const auto plugins = externalFx.toJson(); ! plugins.isVoid())
        if (auto* object = preset.getDynamicObject())
            object->setProperty ("externalFx", plugins);
    juce::Array<juce::var> footswitchOn;
    for (int row = 0; row < rig::Rig::numFootswitches; ++row)
        footswitchOn.add (rig.isFootswitchOn (row, controls.footswitchOn (row)));
    if (auto* object = preset.getDynamicObject())
        object->setProperty ("footswitchOn", footswitchOn);
    return preset;
}

bool PresetLibrary::isPresetObject (const juce::var& preset)
{
    const auto* object = preset.getDynamicObject();
    return object != nullptr && object->hasProperty ("paths");
}

bool PresetLibrary::isSavableInPlace (const juce::File& file)
{
    return file.hasFileExtension ("json") && (! file.exists() || isPresetObject (services::readJsonFile (file)));
}

bool PresetLibrary::mayWriteInPlace (const juce::File& file) const
{
    return (PresetFolder::contains (file) || chosenElsewhere.contains (file)) && isSavableInPlace (file);
}

juce::var PresetLibrary::stateJson() const
{
    return pending ? pending->preset : presetJson();
}

juce::File PresetLibrary::stateFile() const
{
    return pending ? pending->file : currentPresetFile;
}

juce::String PresetLibrary::waitingPresetName() const
{
    if (! pending)
        return {};
    // The name the rig will take, as the preset reader gives it; a preset without one shows its file's name.
    if (const auto name = pending->preset["name"].toString(); name.isNotEmpty())
        return name;
    return pending->file != juce::File() ? pending->file.getFileNameWithoutExtension() : juce::String ("Preset");
}

void PresetLibrary::applyThen (const juce::var& preset, const juce::File& file, std::function<void()> then)
{
    // Anything else is not ours: applying only its plug-ins and switches would half-change the rig.
    if (! isPresetObject (preset))
        return;
    dropPendingPreset();

    services::MissingBlockFiles missing (preset);
    const bool searching = ! missing.empty();
    if (searching) // a walk of a huge folder, a slow disk or a loop of links must not hold up the views or the footswitches
        search.start (services::userRoot(), missing.names());
    pending.emplace (PendingPreset { preset, std::move (missing), file, std::move (then), nullptr, {} });
    // The views show the preset on its way from the frame after the request, not from their next look.
    status.changed();
    if (! searching)
        preloadPending();
}

void PresetLibrary::applyFound (const services::FilesByName& found)
{
    if (! pending)
        return;
    pending->missing.relink (found);
    preloadPending();
}

void PresetLibrary::preloadPending()
{
    // The old preset plays on however long the files take; after a while the status names the ones still loading.
    pending->preload = std::make_unique<PresetPreload> (rig, pending->preset, [this] { applyPreloaded(); },
                                                        [this] (const StatusText& news) { status.show (news); });
    if (pending->preload->isReady())
        applyPreloaded();
}

void PresetLibrary::applyPreloaded()
{
    if (! pending)
        return;
    auto done = std::move (*pending);
    pending.reset();
    applyNow (done.preset, *done.preload);
    if (done.then)
        done.then();
    if (done.saveInto != juce::File())
        saveNow (done.saveInto);
}

void PresetLibrary::dropPendingPreset()
{
    search.cancel();
    pending.reset();
}

void PresetLibrary::applyNow (const juce::var& preset, PresetPreload& preload)
{
    StatusText news;
    {
        // The old preset plays on, as it was, until the whole of the new one is read; then the audio thread fades
        // one out and the other in. It hands over in a buffer that read the controls after this: naming the
        // preset's scene first, from the preset itself, is what keeps it from switching the new blocks to the
        // scene the player left.
        const rig::Rig::PresetChange change (rig);
        const int scene = rig::presetScene (preset);
        controls.selectScene (scene);

        externalFx.fromJson (preset["externalFx"]);
        news = rig::readPreset (rig, preset, &preload.staged());

        const auto* stored = preset["footswitchOn"].getArray();
        for (int row = 0; row < rig::Rig::numFootswitches; ++row)
        {
            if (! rig.footswitchBlocks (row).empty())
                continue;
            controls.setFootswitch (row, stored != nullptr && row < stored->size() && (bool) (*stored)[row]);
        }
    }

    rigReplaced();
    // Every file has ended its load by now: what failed is told with the preset's own warnings.
    status.show (news.followedBy (preload.loadReports()));
}

void PresetLibrary::restore (const juce::var& preset, const juce::File& savedFile)
{
    // Anything else would be written over, without a question, by the next "Salvar": that save asks for a name.
    const auto file = isSavableInPlace (savedFile) ? savedFile : juce::File();
    if (isPresetObject (preset))
        applyThen (preset, file, [this, file] { currentPresetFile = file; });
    else
    {
        dropPendingPreset();
        currentPresetFile = file;
    }
}

void PresetLibrary::rigReplaced()
{
    if (onRigReplaced)
        onRigReplaced();
}

void PresetLibrary::buildStarterRig()
{
    dropPendingPreset();
    const rig::Rig::PresetChange change (rig);
    rig.clear ("Novo preset");
    rigReplaced();

    rig.ioSettings().gateOn.set (true);
    rig.addBlock ({ 0, 0, 0 }, rig::captureTypeId);
    rig.addBlock ({ 0, 0, 1 }, rig::responseTypeId);
    rig.addBlock ({ 1, 0, 0 }, "dly_digital");
    rig.addBlock ({ 1, 0, 1 }, "rev_hall");
}

void PresetLibrary::newPreset()
{
    buildStarterRig();
    externalFx.fromJson (juce::var());
    currentPresetFile = juce::File();
    ++presetChangeCount;
    controls.selectScene (0);
    status.show ({});
}

//======================================================================================================
int PresetLibrary::getCurrentPresetIndex() const
{
    return PresetFolder::indexIn (folder.presets(), currentPresetFile);
}

int PresetLibrary::getShownPresetIndex() const
{
    return PresetFolder::indexIn (folder.presets(), stateFile());
}

bool PresetLibrary::isCurrentPreset (const juce::File& file) const
{
    return currentPresetFile != juce::File() && services::isSameFile (file, currentPresetFile);
}

void PresetLibrary::showCurrentBank()
{
    if (const int index = getShownPresetIndex(); index >= 0)
        presetBank = index / presetsPerBank;
}

StatusText PresetLibrary::loadPreset (const juce::File& file)
{
    const auto preset = services::readJsonFile (file);
    if (preset.getDynamicObject() == nullptr)
        return status.showFailure (StatusText::of ("Nao foi possivel ler o preset."));
    if (! isPresetObject (preset))
        return status.showFailure (StatusText::of ("Preset invalido."));

    if (! PresetFolder::contains (file))
        chosenElsewhere.addIfNotAlreadyThere (file);
    applyThen (preset, file, [this, file] {
        currentPresetFile = file;
        showCurrentBank();
        ++presetChangeCount;
        status.changed();
    });
    // The bank goes with the preset asked for from the request on, as the views show it: a footswitch of the
    // bank pressed while it waits picks beside it.
    showCurrentBank();
    return {};
}

StatusText PresetLibrary::savePreset (const juce::File& file)
{
    // The player asked for another preset a moment ago: that change goes on, its files loading while the old
    // preset plays, and what is saved is the preset on its way once it has taken over. The rig that plays now is
    // being left, so it is written nowhere, and above all not into its own file as the incoming preset.
    if (pending)
    {
        if (services::isSameFile (file, currentPresetFile) && ! services::isSameFile (file, pending->file))
            return status.showFailure (StatusText::of ("Nada salvo: o preset esta mudando."));
        pending->saveInto = file;
        return {};
    }
    return saveNow (file);
}

bool PresetLibrary::saveInPlace()
{
    const auto file = stateFile();
    if (file == juce::File() || ! mayWriteInPlace (file))
        return false;
    savePreset (file);
    return true;
}

StatusText PresetLibrary::saveNow (const juce::File& file)
{
    // A new file names the rig after itself; saving over the current one keeps the rig's own name.
    const bool rename = ! services::isSameFile (file, currentPresetFile) || rig.getName().isEmpty();
    const auto name = rename ? file.getFileNameWithoutExtension() : rig.getName();
    auto preset = presetJson();
    preset.getDynamicObject()->setProperty ("name", name);

    if (! services::writeTextFile (file, juce::JSON::toString (preset, false, 15)))
        return status.showFailure (StatusText::of ("Nao foi possivel salvar:", file.getFullPathName()));

    rig.setName (name);
    currentPresetFile = file;
    if (! PresetFolder::contains (file))
        chosenElsewhere.addIfNotAlreadyThere (file);
    folder.reread();
    status.show (StatusText::of ("Preset salvo:", file.getFileName()));
    return {};
}

StatusText PresetLibrary::renamePreset (const juce::File& file, const juce::String& name)
{
    if (file.existsAsFile())
    {
        auto preset = services::readJsonFile (file);
        if (! isPresetObject (preset))
            return status.showFailure (StatusText::of ("Nao foi possivel ler o preset."));
        preset.getDynamicObject()->setProperty ("name", name);
        if (! services::writeTextFile (file, juce::JSON::toString (preset, false, 15)))
            return status.showFailure (StatusText::of ("Nao foi possivel salvar:", file.getFullPathName()));
        folder.renamed (file, name);
    }
    rig.setName (name);
    status.changed();
    return {};
}

void PresetLibrary::stepPreset (int delta)
{
    const auto list = getPresetList();
    const int count = list.size();
    if (count == 0)
        return;
    const auto wrap = [count] (int index) { return (index % count + count) % count; };
    // Steps in quick succession go on from a preset still waiting for its files.
    const int current = PresetFolder::indexIn (list, stateFile());
    int target = current >= 0 ? wrap (current + delta) : (delta > 0 ? 0 : count - 1);

    // A preset that cannot be read is passed over, or every further step would retry it and the presets
    // beyond it could not be reached on stage.
    juce::StringArray skipped;
    bool loaded = false;
    for (int tried = 0; tried < count && ! loaded; ++tried, target = wrap (target + (delta > 0 ? 1 : -1)))
    {
        loaded = loadPreset (list[target]).isEmpty();
        if (! loaded)
            skipped.add (list[target].getFileName());
    }
    if (skipped.isEmpty())
        return;
    constexpr int namesShown = 3;
    auto names = skipped.joinIntoString (", ", 0, namesShown);
    if (skipped.size() > namesShown)
        names << " +" << (skipped.size() - namesShown);
    const auto tell = [this, names, loaded] {
        // The warnings of the preset that did load stay below.
        const auto skippedNews = StatusText::of ("Preset ilegivel ignorado:", names);
        status.show (loaded ? skippedNews.followedBy (status.news()) : skippedNews);
    };
    if (pending)
        pending->then = [applied = std::move (pending->then), tell] { applied(); tell(); };
    else
        tell();
}

void PresetLibrary::selectPresetIndex (int index)
{
    const auto list = getPresetList();
    if (index >= 0 && index < list.size())
        loadPreset (list[index]);
}

void PresetLibrary::stepPresetBank (int delta)
{
    const int banks = folder.presets().size() / presetsPerBank + 1;
    presetBank = ((presetBank + delta) % banks + banks) % banks;
    status.changed();
}

juce::String PresetLibrary::presetCode (int index)
{
    if (index < 0)
        return "--";
    return juce::String (index / presetsPerBank + 1).paddedLeft ('0', 2)
         + juce::String::charToString ((juce::juce_wchar) ('A' + index % presetsPerBank));
}

juce::String PresetLibrary::presetDisplayName (int index) const
{
    const auto& list = folder.presets();
    if (index < 0 || index >= list.size())
        return {};
    return displayNameOf (list.getReference (index));
}

juce::String PresetLibrary::displayNameOf (const juce::File& file) const
{
    if (services::isSameFile (file, currentPresetFile))
        return rig.getName(); // a rename shows before the file is saved

    return folder.nameOf (file);
}
} // namespace tv
