#include "app/presets/PresetFolder.h"

#include "platform/MonotonicClock.h"
#include "services/files/SafeFiles.h"
#include "services/files/UserRoot.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace tv
{
namespace
{
constexpr int presetListLifetimeMs = 1000;
// Entries of the folder looked at, ten times the presets listed: a folder flooded with more is cut where the walk
// stops, and its listing still takes only some tens of milliseconds.
constexpr int maxPresetFolderEntries = 10 * PresetFolder::maxListedPresets;

/** Compared byte by byte: the rest of the name need not be UTF-8. */
bool hasJsonExtension (const std::string& name)
{
    const std::string_view extension = ".json";
    return name.size() >= extension.size()
        && std::equal (extension.begin(), extension.end(), name.end() - (std::ptrdiff_t) extension.size(),
                       [] (char lower, char c) { return lower == (char) std::tolower ((unsigned char) c); });
}
} // namespace

juce::File PresetFolder::location()
{
    const auto folder = services::userRoot().getChildFile ("Presets");
    folder.createDirectory();
    return folder;
}

bool PresetFolder::contains (const juce::File& file)
{
    return file.getParentDirectory() == location();
}

juce::File PresetFolder::fileNamed (const juce::String& typedName)
{
    const auto stem = services::legalFileStem (typedName);
    return stem.isEmpty() ? juce::File() : location().getChildFile (stem + ".json");
}

int PresetFolder::indexIn (const juce::Array<juce::File>& files, const juce::File& file)
{
    for (int i = 0; i < files.size(); ++i)
        if (services::isSameFile (files.getReference (i), file))
            return i;
    return -1;
}

const juce::Array<juce::File>& PresetFolder::presets() const
{
    const auto now = platform::millisecondsNow();
    if (readTime != 0 && juce::isPositiveAndNotGreaterThan (platform::elapsedSince (readTime, now), presetListLifetimeMs))
        return list;

    namespace fs = std::filesystem;
    list.clearQuick();
    unnamed = 0;
    cut = false;
    int seen = 0;
    std::error_code error;
    const fs::path folder (location().getFullPathName().toStdString());
    for (fs::directory_iterator it (folder, fs::directory_options::skip_permission_denied, error);
         ! error && it != fs::directory_iterator(); it.increment (error))
    {
        // The views ask for the list while they paint: a folder flooded with files must not hold them up.
        if (++seen > maxPresetFolderEntries)
        {
            cut = true;
            break;
        }
        const auto name = it->path().filename().native();
        const bool json = hasJsonExtension (name);
        std::error_code statusError;
        if (! json || it->is_directory (statusError))
            continue;
        // Counted, not listed: the name would reach the program changed, and the file could not be opened.
        if (! juce::CharPointer_UTF8::isValidString (name.data(), (int) name.size()))
            ++unnamed;
        else
            list.add (juce::File (juce::String::fromUTF8 (it->path().c_str())));
    }
    // Sorted before it is cut, so the presets listed are the first by name, whatever order the system gives.
    // Names that differ only in case keep one order, or each reading could swap them under the player's steps.
    std::sort (list.begin(), list.end(), [] (const juce::File& a, const juce::File& b) {
        const int ignoringCase = a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        return ignoringCase != 0 ? ignoringCase < 0 : a.getFullPathName().compare (b.getFullPathName()) < 0;
    });
    if (list.size() > maxListedPresets)
    {
        list.removeRange (maxListedPresets, list.size() - maxListedPresets);
        cut = true;
    }
    readTime = juce::jmax<juce::uint32> (1, now);
    return list;
}

juce::File PresetFolder::caseTwinOf (const juce::File& file) const
{
    readTime = 0; // a twin saved a moment ago counts
    for (const auto& listed : presets())
        if (listed != file && listed.getFullPathName().equalsIgnoreCase (file.getFullPathName()))
            return listed;
    return {};
}

juce::String PresetFolder::nameOf (const juce::File& file) const
{
    auto& cached = names[file.getFullPathName()];
    const auto modified = file.getLastModificationTime().toMilliseconds();
    if (cached.name.isEmpty() || cached.modified != modified)
    {
        const auto name = services::readJsonFile (file)["name"].toString();
        cached = { modified, name.isNotEmpty() ? name : file.getFileNameWithoutExtension() };
    }
    return cached.name;
}

void PresetFolder::renamed (const juce::File& file, const juce::String& name)
{
    reread();
    names[file.getFullPathName()] = { file.getLastModificationTime().toMilliseconds(), name };
}
} // namespace tv
