/*
 * Settles each folder by trying sources in order and taking the first that gives an absolute path.
 * An empty `juce::File` from a helper means that its source has no answer, and a fixed folder
 * under the home folder ends the search. No folder is checked for existence.
 */
#include "platform/XdgFolders.h"

#include <cstdlib>

namespace platform
{
namespace
{
juce::File homeFolder()
{
    return juce::File ("~");
}

// Relative values are ignored, as the XDG base directory rules ask.
juce::File absoluteFromEnvironment (const char* name)
{
    const char* value = std::getenv (name);
    if (value == nullptr)
        return {};
    // Decoded as UTF-8, so that folder names beyond ASCII come through whole.
    const auto text = juce::String (juce::CharPointer_UTF8 (value));
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}

// user-dirs.dirs lines read like XDG_MUSIC_DIR="$HOME/Music".
juce::File musicFolderFromUserDirs (const juce::String& userDirs)
{
    for (const auto& rawLine : juce::StringArray::fromLines (userDirs))
    {
        const auto line = rawLine.trim();
        if (! line.startsWith ("XDG_MUSIC_DIR="))
            continue;
        // Cut at the first `=` only: with /home/user as home, `"$HOME/a=b"` gives /home/user/a=b.
        const auto path = line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted()
                              .replace ("$HOME", homeFolder().getFullPathName());
        // An entry that is not absolute is passed over, and a later one may still answer.
        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }
    return {};
}
} // namespace

juce::File configFolder()
{
    const auto fromEnvironment = absoluteFromEnvironment ("XDG_CONFIG_HOME");
    return fromEnvironment != juce::File() ? fromEnvironment : homeFolder().getChildFile (".config");
}

juce::File userDirsFile()
{
    return configFolder().getChildFile ("user-dirs.dirs");
}

juce::File musicFolder (const juce::String& userDirs)
{
    if (const auto fromEnvironment = absoluteFromEnvironment ("XDG_MUSIC_DIR"); fromEnvironment != juce::File())
        return fromEnvironment;
    if (const auto fromUserDirs = musicFolderFromUserDirs (userDirs); fromUserDirs != juce::File())
        return fromUserDirs;
    return homeFolder().getChildFile ("Music");
}
} // namespace platform
