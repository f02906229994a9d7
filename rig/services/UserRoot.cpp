#include "rig/services/UserRoot.h"

#include "platform/XdgFolders.h"
#include "rig/services/EarlierProductNames.h"

namespace rig
{
namespace
{
struct BuiltRoot
{
    juce::File folder;
    juce::String takeOverError;
};

const BuiltRoot& builtRoot()
{
    static const BuiltRoot root = [] {
        const auto music = platform::musicFolder();
        const auto error = prepareUserRoot (music);
        return BuiltRoot { userRootIn (music), error };
    }();
    return root;
}

// Copies into a sibling first and renames at the end, so the data folder is either whole or absent.
bool copyWhole (const juce::File& from, const juce::File& to)
{
    const auto partial = to.getSiblingFile ("." + to.getFileName() + "-copying");
    partial.deleteRecursively();
    if (from.copyDirectoryTo (partial) && partial.moveFileTo (to))
        return true;
    partial.deleteRecursively();
    return false;
}
} // namespace

juce::String prepareUserRoot (const juce::File& musicFolder)
{
    const auto root = userRootIn (musicFolder);
    juce::String error;
    for (const auto& earlier : earlierProductNames())
    {
        const auto old = musicFolder.getChildFile (earlier);
        if (root.exists() || ! old.isDirectory())
            continue;
        // Copied, not moved: a move that fails half-way would split the player's captures and presets.
        if (! copyWhole (old, root))
            error = "Nao foi possivel copiar a pasta " + old.getFullPathName() + " para " + root.getFullPathName();
    }
    root.createDirectory();
    for (const auto* sub : { "Capturas", "IRs", "Presets" })
        root.getChildFile (sub).createDirectory();
    return error;
}

juce::File userRoot()
{
    return builtRoot().folder;
}

juce::String userRootTakeOverError()
{
    return builtRoot().takeOverError;
}
} // namespace rig
