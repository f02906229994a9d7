#include "platform/XdgFolders.h"

#include "rig/bounded/BoundedText.h"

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
    const auto text = juce::String (juce::CharPointer_UTF8 (value));
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}

// The desktop writes a few lines; anything much larger is not its file.
constexpr juce::int64 maxUserDirsBytes = 64 * 1024;

// user-dirs.dirs lines read like XDG_MUSIC_DIR="$HOME/Music". Read like the program's own files: a FIFO or a link
// to a device there would otherwise hold the start for ever or fill the memory; such a file counts as absent.
juce::File musicFolderFromUserDirs()
{
    const auto text = rig::bounded::readText (configFolder().getChildFile ("user-dirs.dirs"), maxUserDirsBytes);
    for (const auto& rawLine : juce::StringArray::fromLines (text.text))
    {
        const auto line = rawLine.trim();
        if (! line.startsWith ("XDG_MUSIC_DIR="))
            continue;
        const auto path = line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted()
                              .replace ("$HOME", homeFolder().getFullPathName());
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

juce::File musicFolder()
{
    if (const auto fromEnvironment = absoluteFromEnvironment ("XDG_MUSIC_DIR"); fromEnvironment != juce::File())
        return fromEnvironment;
    if (const auto fromUserDirs = musicFolderFromUserDirs(); fromUserDirs != juce::File())
        return fromUserDirs;
    return homeFolder().getChildFile ("Music");
}
} // namespace platform
