/*
 * Finds the block files a preset names but that are not there, and points the blocks at
 * replacements. The constructor keeps each such block with its lower-case name as key;
 * `findFilesByName` uses up a copy of those names during one walk, and `relink` joins its result
 * to the kept blocks by the same key.
 */
#include "services/files/MissingBlockFiles.h"

#include "rig/model/BlockRegistry.h"
#include "services/files/FolderWalk.h"

namespace services
{
namespace
{
// An empty wildcard fits no name, so blocks of a type without one are not searched for.
bool fitsWildcard (const juce::String& fileName, const juce::String& wildcard)
{
    for (const auto& pattern : juce::StringArray::fromTokens (wildcard, ";,", ""))
        if (pattern.trim().isNotEmpty() && fileName.matchesWildcard (pattern.trim(), true))
            return true;
    return false;
}
} // namespace

MissingBlockFiles::MissingBlockFiles (const juce::var& preset)
{
    const auto* paths = preset["paths"].getArray();
    if (paths == nullptr)
        return;
    for (const auto& path : *paths)
        if (const auto* blocks = path["blocks"].getArray())
            for (const auto& block : *blocks)
            {
                const auto stored = block["file"].toString();
                if (block.getDynamicObject() == nullptr || stored.isEmpty())
                    continue;
                // "~" is no path to the reader, so such an entry is found by its name like a missing one.
                if (stored.startsWithChar ('/') && juce::File (stored).existsAsFile())
                    continue;
                // Cuts at either separator, whatever system wrote the preset: "C:\irs\Cab.wav" and
                // "/irs/Cab.wav" both give "Cab.wav". A path ending in a separator gives nothing
                // and is skipped below.
                const auto name = stored.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
                const auto* type = rig::BlockRegistry::find (block["type"].toString());
                if (name.isEmpty() || type == nullptr || ! fitsWildcard (name, type->fileWildcard))
                    continue;
                // Two blocks naming the same file make two entries here but one wanted name, so
                // one file found relinks both.
                missing.push_back ({ block, name.toLowerCase() });
                wanted.insert (name.toLowerCase());
            }
}

void MissingBlockFiles::relink (const FilesByName& found) const
{
    for (const auto& m : missing)
        if (const auto it = found.find (m.key); it != found.end())
            m.block.getDynamicObject()->setProperty ("file", it->second.getFullPathName());
}

FilesByName findFilesByName (const juce::File& root, std::set<juce::String> wanted, const std::atomic<bool>* stop)
{
    FilesByName found;
    if (wanted.empty())
        return found;
    walkFiles (root, [&] (const juce::File& file) {
        const auto key = file.getFileName().toLowerCase();
        // A name leaves the set at its first match, so later files of that name are ignored and
        // the emptied set ends the walk.
        if (wanted.erase (key) > 0)
            found.emplace (key, file);
        return ! wanted.empty();
    }, {}, stop);
    return found;
}
} // namespace services
