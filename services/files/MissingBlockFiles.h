#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <set>
#include <vector>

namespace services
{
/** Files found by bare name, the name in lower case. */
using FilesByName = std::map<juce::String, juce::File>;

/**
    The block files a preset names that are not where the preset says. A file is kept when its path is
    absolute and names an existing file; otherwise its bare name (after the last '/' or '\\') is wanted, but
    only when the name fits the block type's file wildcard. Gathered on the thread that owns the preset;
    the search for the names (`findFilesByName`) can then run on any thread, and `relink` points the blocks
    at what it found.
*/
class MissingBlockFiles
{
public:
    explicit MissingBlockFiles (const juce::var& preset);

    bool empty() const { return missing.empty(); }
    /** The bare names wanted, in lower case. */
    const std::set<juce::String>& names() const { return wanted; }
    /** Rewrites, in place in the preset, the "file" entry of each block whose name was found. */
    void relink (const FilesByName& found) const;

private:
    struct MissingFile
    {
        juce::var block; // holds the preset's block object alive
        juce::String key;
    };

    std::vector<MissingFile> missing;
    std::set<juce::String> wanted;
};

/**
    The first file found under `root` for each wanted name (lower case, matched ignoring case), in the order
    of one bounded walk that stays inside the folder (`walkFiles`) and ends early when every name is found or
    `stop` is set. Any thread.
*/
FilesByName findFilesByName (const juce::File& root, std::set<juce::String> wanted, const std::atomic<bool>* stop = nullptr);
} // namespace services
