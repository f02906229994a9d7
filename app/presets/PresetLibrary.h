#pragma once

#include "app/processor/ControlParameters.h"
#include "app/presets/PresetFolder.h"
#include "app/presets/PresetPreload.h"
#include "app/processor/StatusLine.h"
#include "rig/model/Rig.h"
#include "services/plugins/ExternalFx.h"
#include "services/files/MissingFileSearch.h"

#include <functional>
#include <memory>
#include <optional>

namespace tv
{
/**
    The player's presets: the rig as a preset object and back, the preset folder's list (`PresetFolder`) in banks
    of eight, their codes and display names, loading, saving, renaming, stepping and a new preset. It knows which
    file the rig came from and counts the presets applied, so a view can tell that the rig it was showing has gone.
    Message thread.
*/
class PresetLibrary
{
public:
    static constexpr int presetsPerBank = 8;
    static constexpr int maxListedPresets = PresetFolder::maxListedPresets;

    PresetLibrary (rig::Rig& rig, services::ExternalFx& externalFx, ControlParameters& controls, StatusLine& status);

    /** Called whenever the rig is replaced: block uids start again with every rig. */
    std::function<void()> onRigReplaced;

    /** The user folder's "Presets", created when missing. */
    static juce::File presetFolder() { return PresetFolder::location(); }
    /** Whether a parsed value can be applied as a preset: an object with "paths". */
    static bool isPresetObject (const juce::var& preset);
    /** Whether the file can take a preset: a ".json" file that holds a preset object, or none yet (writing it
        replaces nothing). */
    static bool isSavableInPlace (const juce::File& file);
    /** The preset folder's file for a name the player typed (`PresetFolder::fileNamed`). Every preset file the
        program names comes from here. */
    static juce::File presetFileNamed (const juce::String& typedName) { return PresetFolder::fileNamed (typedName); }
    /** Bank number and letter of a list index: 0 "01A", 9 "02B", -1 "--". */
    static juce::String presetCode (int index);

    /** The rig as preset JSON with the footswitch states, as preset files and the saved state hold it. */
    juce::var presetJson() const;
    /** What the saved state keeps: the preset and the file still waiting for a search when there is one, so
        a state saved in that moment keeps what was asked for; else `presetJson` and the current file. */
    juce::var stateJson() const;
    juce::File stateFile() const;
    /** The saved state: applies the rig when it is a preset object, then takes the file it came from when it can
        take a preset (a saved state may name any file). "Salvar" writes it in place only where
        `mayWriteInPlace` allows. */
    void restore (const juce::var& preset, const juce::File& file);
    /** The name of the preset waiting for its block files (never empty while one waits); empty when none waits. */
    juce::String waitingPresetName() const;
    /** Replaces the rig with "Novo preset": capture and cabinet on path 0, delay and hall on path 1. */
    void buildStarterRig();
    /** Starts over: the starter rig without plug-ins, no preset file, scene A and no status; counts as a
        preset change. */
    void newPreset();

    /** The preset folder's list (`PresetFolder::presets`). */
    juce::Array<juce::File> getPresetList() const { return folder.presets(); }
    bool isPresetListCut() const { return folder.isCut(); }
    int getUnnamedPresetCount() const { return folder.getUnnamedCount(); }
    /** Reads and applies a preset file (`applyThen`); empty when it could be read, else the failure, which also
        goes to the status. */
    StatusText loadPreset (const juce::File& file);
    /** Writes the preset object; empty on success, else the failure, which also goes to the status. During a
        preset change the change goes on and the write waits for the incoming preset, then saves it (a failure
        then goes to the status only; a later choice of preset drops it with the change); into the file of the
        preset being left it writes nothing and says so. */
    StatusText savePreset (const juce::File& file);
    /** The save key: saves into the file of the preset that plays, or of the one on its way, when "Salvar" may
        write it in place (`mayWriteInPlace`). False, writing nothing, when it may not: the caller asks for a
        name. */
    bool saveInPlace();
    /** Whether "Salvar" may write over the file unasked: a file that can take a preset, in the preset folder or
        opened or saved by the player since the program started (a saved state may name any file). */
    bool mayWriteInPlace (const juce::File& file) const;
    /** A preset of the preset folder whose name differs from the file's only in case, which a save would set
        beside it; none when there is none. */
    juce::File caseTwinOf (const juce::File& file) const { return folder.caseTwinOf (file); }
    /** Gives the rig a new name and writes it into `file`, the preset file it came from, changing nothing else
        there, so edits not yet saved stay out of the file. An empty or missing file only renames the rig. Empty on
        success; else the failure, which also goes to the status, and the file and the rig's name stay as they
        were. */
    StatusText renamePreset (const juce::File& file, const juce::String& name);
    /** Opens the preset `delta` places from the one shown (`getShownPresetIndex`), wrapping, passing over
        presets that cannot be read: a step pressed while a preset waits for its files goes on from it. */
    void stepPreset (int delta);
    void selectPresetIndex (int index);
    int getCurrentPresetIndex() const;
    /** The place in the list of the preset waiting for its block files, else of the current one: what the header
        shows while a preset is on its way. */
    int getShownPresetIndex() const;
    void stepPresetBank (int delta);
    /** Shows the bank of the preset waiting for its block files, else of the current one, when it is in the
        list. */
    void showCurrentBank();
    juce::String presetDisplayName (int index) const;
    /** A preset file's name for lists and menus: the rig's for the current file (a rename shows before the file is
        saved), else the "name" the file holds, else the file's name. */
    juce::String displayNameOf (const juce::File& file) const;

    int getPresetBank() const { return presetBank; }
    const juce::File& getCurrentPresetFile() const { return currentPresetFile; }
    /** Whether the file is the one the rig came from (the same file to the player); never when it came from none. */
    bool isCurrentPreset (const juce::File& file) const;
    /** How many presets have been applied or started since the processor was built. */
    int getPresetChangeCount() const { return presetChangeCount; }
    /** The next look at the list reads the folder again, whatever its age. */
    void rereadPresetList() { folder.reread(); }

private:
    /** A preset read but not yet applied: its block files are being looked for, or loading (`preload`). */
    struct PendingPreset
    {
        juce::var preset;
        services::MissingBlockFiles missing;
        juce::File file;
        std::function<void()> then;
        std::unique_ptr<PresetPreload> preload;
        /** Where a save asked for during the change writes the preset once it has taken over; none without. */
        juce::File saveInto;
    };

    /** Writes the rig that plays into the file, naming it after a new file. */
    StatusText saveNow (const juce::File& file);
    void rigReplaced();
    /** Applies a parsed preset object: rebuilds the rig, restores the footswitch states and the scene, and
        shows the warnings. Block files that are not where the preset says are first looked for by name in the
        user folder, off the message thread; then the preset's files load in the background (`PresetPreload`).
        Meanwhile the rig stays as it is and plays on, however long that takes, and a later preset or a new rig
        drops the one waiting; files still loading after `PresetPreload::slowNoticeMs` are named in the status.
        The new preset takes over with the rig's fade out and in (`rig::Rig::PresetChange`) once every file has
        ended its load, a failed one told in the status and its block as the failure leaves it; then `then`
        runs. */
    void applyThen (const juce::var& preset, const juce::File& file, std::function<void()> then);
    void applyFound (const services::FilesByName& found);
    /** Starts loading the pending preset's files; applies it at once when it names none. */
    void preloadPending();
    void applyPreloaded();
    void applyNow (const juce::var& preset, PresetPreload& preload);
    void dropPendingPreset();

    rig::Rig& rig;
    services::ExternalFx& externalFx;
    ControlParameters& controls;
    StatusLine& status;

    PresetFolder folder;
    int presetBank = 0;
    juce::File currentPresetFile;
    /** Files outside the preset folder that the player opened or saved since the program started. */
    juce::Array<juce::File> chosenElsewhere;
    int presetChangeCount = 0;
    std::optional<PendingPreset> pending;
    services::MissingFileSearch search { [this] (services::FilesByName found) { applyFound (found); } };
};
} // namespace tv
