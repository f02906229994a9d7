/*
 * Repairs a preset's file references in two passes. The first goes through the paths and their
 * blocks and collects those whose file cannot be used as stored, each with its lower-case name.
 * One walk of the search folder then looks for all those names, and the second pass writes the
 * paths found into the collected blocks; a block whose name was not found keeps its entry.
 */
#include "rig/services/MissingBlockFiles.h"

#include "rig/model/BlockRegistry.h"
#include "rig/services/FolderWalk.h"

#include <map>
#include <set>
#include <vector>

namespace rig
{
namespace
{
// The wildcard may hold several patterns, as in "*.wav;*.aif", and one match is enough. Blank
// patterns are skipped, so an empty wildcard fits nothing.
bool fitsWildcard (const juce::String& fileName, const juce::String& wildcard)
{
    for (const auto& pattern : juce::StringArray::fromTokens (wildcard, ";,", ""))
        if (pattern.trim().isNotEmpty() && fileName.matchesWildcard (pattern.trim(), true))
            return true;
    return false;
}

/** The first file found for each wanted name (lower case), in the order of a bounded walk of `root`. */
std::map<juce::String, juce::File> findByName (const juce::File& root, std::set<juce::String> wanted)
{
    std::map<juce::String, juce::File> found;
    walkFiles (root, [&] (const juce::File& file) {
        const auto key = file.getFileName().toLowerCase();
        // Erasing the name lets the first file win: a later one of the same name is no longer
        // wanted.
        if (wanted.erase (key) > 0)
            found.emplace (key, file);
        return ! wanted.empty();
    });
    return found;
}

struct MissingFile
{
    // Borrowed from the preset, which shares its objects by reference, so a change here shows in
    // the caller's preset.
    juce::DynamicObject* block;
    juce::String key;
};
} // namespace

void relinkMissingBlockFiles (const juce::var& preset, const juce::File& searchRoot)
{
    std::vector<MissingFile> missing;
    std::set<juce::String> wanted;
    if (const auto* paths = preset["paths"].getArray())
        for (const auto& path : *paths)
            if (const auto* blocks = path["blocks"].getArray())
                for (const auto& block : *blocks)
                {
                    auto* object = block.getDynamicObject();
                    const auto stored = block["file"].toString();
                    if (object == nullptr || stored.isEmpty())
                        continue;
                    // "~" is no path to the reader, so such an entry is found by its name like a missing one.
                    if (stored.startsWithChar ('/') && juce::File (stored).existsAsFile())
                        continue;
                    // Both separators are cut: "C:\caps\Amp.nam" gives "Amp.nam".
                    const auto name = stored.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
                    const auto* type = BlockRegistry::find (block["type"].toString());
                    if (name.isEmpty() || type == nullptr || ! fitsWildcard (name, type->fileWildcard))
                        continue;
                    // Blocks naming the same file are each listed, while the set holds the name
                    // once.
                    missing.push_back ({ object, name.toLowerCase() });
                    wanted.insert (name.toLowerCase());
                }
    if (missing.empty())
        return;

    const auto found = findByName (searchRoot, wanted);
    for (const auto& m : missing)
        if (const auto it = found.find (m.key); it != found.end())
            m.block->setProperty ("file", it->second.getFullPathName());
}
} // namespace rig
