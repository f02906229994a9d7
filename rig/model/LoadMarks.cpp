#include "rig/model/LoadMarks.h"

#include "rig/bounded/BoundedText.h"
#include "rig/model/RunningProcess.h"

#include <algorithm>
#include <atomic>

#include <unistd.h>

namespace rig
{
namespace
{
/** Far more than the loads of one program at once: a longer mark is not one of ours. */
constexpr juce::int64 maxMarkBytes = 1024 * 1024;
constexpr int maxMarkedFiles = 256;

/** The process that left a mark, from its name ("carregando-<id>-<start>-<number>.txt"); an id of 0 when the name
    is not a mark's. */
RunningProcess processOf (const juce::File& mark)
{
    const auto name = mark.getFileName();
    if (! name.startsWith (LoadMarks::namePrefix) || ! name.endsWith (LoadMarks::nameSuffix))
        return {};
    juce::StringArray parts;
    parts.addTokens (name.fromFirstOccurrenceOf (LoadMarks::namePrefix, false, false).upToLastOccurrenceOf (LoadMarks::nameSuffix, false, false), "-", "");
    const auto number = [] (const juce::String& text, int maxDigits) {
        return text.isNotEmpty() && text.containsOnly ("0123456789") && text.length() <= maxDigits;
    };
    if (parts.size() != 3 || ! number (parts[0], 9) || ! number (parts[1], 18) || ! number (parts[2], 9))
        return {};
    return { parts[0].getIntValue(), parts[1].getLargeIntValue() };
}
} // namespace

LoadMarks::LoadMarks (const juce::File& folder)
{
    static std::atomic<int> made { 0 };
    takeMarksLeftBehind (folder);
    const auto self = RunningProcess::of ((int) ::getpid());
    markFile = folder.getChildFile (namePrefix + juce::String (self.pid) + "-" + juce::String (self.startTicks) + "-"
                                    + juce::String (++made) + nameSuffix);
}

LoadMarks::~LoadMarks()
{
    markFile.deleteFile();
}

void LoadMarks::takeMarksLeftBehind (const juce::File& folder)
{
    for (const auto& mark : folder.findChildFiles (juce::File::findFiles, false, juce::String (namePrefix) + "*" + nameSuffix))
    {
        const auto owner = processOf (mark);
        if (owner.pid == 0 || owner.stillRuns())
            continue;
        // A mark cut short or written by hand is no list: it sets nothing aside.
        if (const auto text = bounded::readText (mark, maxMarkBytes); text && bounded::jsonWithinLimits (text.text))
        {
            const auto parsed = juce::JSON::parse (text.text);
            if (const auto* paths = parsed.getArray())
                for (const auto& path : *paths)
                    if (path.isString() && juce::File::isAbsolutePath (path.toString()) && setAside.size() < (size_t) maxMarkedFiles
                        && std::find (setAside.begin(), setAside.end(), juce::File (path.toString())) == setAside.end())
                        setAside.push_back (juce::File (path.toString()));
        }
        mark.deleteFile();
    }
}

bool LoadMarks::isSetAside (const juce::File& file) const
{
    const std::lock_guard<std::mutex> held (lock);
    return std::find (setAside.begin(), setAside.end(), file) != setAside.end();
}

void LoadMarks::begin (const juce::File& file)
{
    const std::lock_guard<std::mutex> held (lock);
    underWay.push_back (file);
    write();
}

void LoadMarks::end (const juce::File& file)
{
    const std::lock_guard<std::mutex> held (lock);
    if (const auto at = std::find (underWay.begin(), underWay.end(), file); at != underWay.end())
        underWay.erase (at);
    setAside.erase (std::remove (setAside.begin(), setAside.end(), file), setAside.end());
    write();
}

void LoadMarks::close()
{
    const std::lock_guard<std::mutex> held (lock);
    closed = true;
    markFile.deleteFile();
}

bool LoadMarks::takeUnwritableNotice()
{
    const std::lock_guard<std::mutex> held (lock);
    if (! unwritable || unwritableTold || ! underWay.empty())
        return false;
    unwritableTold = true;
    return true;
}

void LoadMarks::write()
{
    if (closed)
        return;
    if (underWay.empty())
    {
        markFile.deleteFile();
        return;
    }
    juce::Array<juce::var> paths;
    for (const auto& file : underWay)
        paths.add (file.getFullPathName());
    const auto text = juce::JSON::toString (paths, true);
    // Through a temporary file renamed over the mark: a start that finds it reads a whole list, never half of one.
    markFile.getParentDirectory().createDirectory();
    const juce::TemporaryFile temporary (markFile, juce::TemporaryFile::useHiddenFile);
    bool whole = false;
    {
        juce::FileOutputStream out (temporary.getFile());
        // On disk before the load begins, even if the machine and not only the program goes down in it. A full disk
        // may take part of the text and say nothing: only the size on disk tells a whole list.
        if (out.openedOk() && out.writeText (text, false, false, nullptr))
        {
            out.flush();
            whole = out.getStatus().wasOk();
        }
    }
    if (whole && temporary.getFile().getSize() == (juce::int64) text.getNumBytesAsUTF8()
        && temporary.overwriteTargetFileWithTemporary())
        return;
    // The mark on disk, if any, lists loads that may have ended since: a crash now would set aside a file that
    // loaded well. Removing it needs no room on the disk.
    markFile.deleteFile();
    unwritable = true;
}

LoadMarks::Scoped::Scoped (LoadMarks* owner, const juce::File& loading)
    : marks (loading != juce::File() ? owner : nullptr), file (loading)
{
    if (marks != nullptr)
        marks->begin (file);
}

LoadMarks::Scoped::~Scoped()
{
    if (marks != nullptr)
        marks->end (file);
}
} // namespace rig
