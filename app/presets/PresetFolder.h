#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace tv
{
/**
    The user folder's "Presets" as the lists show it: its ".json" files sorted by path ignoring case, the first
    `maxListedPresets` of them, re-read at most once a second, and each file's name as last read from it. It also
    holds the rule that names a new preset's file. Message thread.
*/
class PresetFolder
{
public:
    /** Most presets listed: the first by name. Some 1250 banks of eight. */
    static constexpr int maxListedPresets = 10000;

    /** The folder, created when missing. */
    static juce::File location();
    /** Whether the file lies directly in the folder. */
    static bool contains (const juce::File& file);
    /** The folder's file for a name the player typed, made by `rig::legalFileStem`; none when nothing usable is
        left. */
    static juce::File fileNamed (const juce::String& typedName);
    /** Where the file stands in a list, by `rig::isSameFile`; -1 when it is not there. */
    static int indexIn (const juce::Array<juce::File>& list, const juce::File& file);

    /** The list, read again first when it is older than a second or `reread` was asked for. */
    const juce::Array<juce::File>& presets() const;
    /** Whether the last reading left presets out: more than `maxListedPresets`, or a folder flooded with more
        entries than are looked at. */
    bool isCut() const { return cut; }
    /** The ".json" files the last reading left out because their names are not UTF-8: no path the program holds
        can reach them. */
    int getUnnamedCount() const { return unnamed; }
    /** The next look at the list reads the folder again, whatever its age. */
    void reread() { readTime = 0; }

    /** A listed preset whose path differs from the file's only in case, which a save would set beside it; none
        when there is none. Reads the folder again first. */
    juce::File caseTwinOf (const juce::File& file) const;
    /** The "name" the file holds, else the file's name; read again only when the file changed. */
    juce::String nameOf (const juce::File& file) const;
    /** The file now holds this name: every list shows it at once, even where the file's time did not visibly
        change, and the folder is read again. */
    void renamed (const juce::File& file, const juce::String& name);

private:
    /** A preset's name as last read from its file. */
    struct PresetName
    {
        juce::int64 modified = 0;
        juce::String name;
    };

    mutable juce::Array<juce::File> list;
    mutable std::map<juce::String, PresetName> names;
    mutable juce::uint32 readTime = 0;
    mutable int unnamed = 0;
    mutable bool cut = false;
};
} // namespace tv
