#pragma once

#include "rig/model/Report.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace services
{
/**
    The user data folder "Tarvolen" in the user's music folder, with its "Capturas", "IRs" and "Presets"
    folders; built on first use, taking over an earlier product's folder when there is none yet. While an
    earlier folder that could not be moved is being copied, it is the earlier folder itself.
*/
juce::File userRoot();

/** Why the first call of `userRoot` could not take over an earlier data folder; empty when nothing failed. A
    sentence with the folders inside it (see `userRootNotes`). */
rig::Report userRootTakeOverError();

/** What the player is told about the copy of an earlier data folder since the last call: its progress in
    steps of a tenth, its end or its failure; empty when there is nothing new. Sentences that name the folder
    inside them (see `userRootNotes`). Message thread. */
rig::Report takeUserRootCopyNote();

/** Moves a folder; false when it could not, the folder then being where it was. */
using FolderMove = std::function<bool (const juce::File& from, const juce::File& to)>;

/** What `prepareUserRoot` decided. */
struct UserRootPlan
{
    /** The data folder of this run. */
    juce::File folder;
    /** Why a whole copy of an earlier run could not become the data folder; empty when nothing failed. */
    rig::Report error;
    /** An earlier folder to copy into `copyTarget` in the background; none when nothing is left to copy. */
    juce::File copySource, copyTarget;
};

/**
    Builds the user data folder under `musicFolder`. When it does not exist yet, the first earlier product's
    folder is moved into it. When that cannot be moved (another file system), it stays the data folder of the
    run while a copy is made beside the new one; the next start brings the copy up to date with what the run
    changed and only then makes it the data folder, so the player is never on an empty folder while the earlier
    one holds their files.
*/
UserRootPlan prepareUserRoot (const juce::File& musicFolder, const FolderMove& move = {});

class FolderCopy;

/** Runs the copy of an earlier data folder into `target`: marks it whole when everything came over; removes the
    folder it made when the copy failed (a full disk must not stay filled by a hidden part copy); keeps what it
    copied when `stop` ended it, for the next start to carry on from. Whether the copy is whole. */
bool copyEarlierFolder (FolderCopy& copy, const juce::File& target);

/** The user's music folder as the desktop names it (`platform::musicFolder`). The desktop's list of folders is
    read as the program's own files are, only when it is a regular file of a few kilobytes: a FIFO or a link to a
    device there would otherwise hold the start for ever or fill the memory; such a file counts as absent. */
juce::File desktopMusicFolder();

/** The user data folder under a music folder. */
inline juce::File userRootIn (const juce::File& musicFolder) { return musicFolder.getChildFile ("Tarvolen"); }
/** Where the copy of an earlier folder is made, beside the data folder, until it is whole. */
inline juce::File userRootCopyIn (const juce::File& musicFolder) { return musicFolder.getChildFile (".Tarvolen-copia"); }
/** Written into the copy once it is whole. */
inline constexpr const char* wholeCopyMark = ".copia-completa";
} // namespace services
