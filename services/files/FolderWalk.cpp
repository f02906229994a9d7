/*
 * Walks a folder tree with a stack of pending folders instead of recursion, handing regular files
 * to a callback. Each folder carries two paths: the one shown to the caller, and the resolved one,
 * which is listed, held against the root and remembered. A folder is listed to its end before its
 * subfolders are taken up, so its own files come ahead of those below it.
 */
#include "services/files/FolderWalk.h"

#include <filesystem>
#include <set>
#include <vector>

namespace services
{
namespace
{
namespace fs = std::filesystem;

struct Folder
{
    fs::path shown; // as the player reaches it, through links
    fs::path real;  // resolved, to know it when it comes round again
    int depth;
};

// Compares text, so both paths must be resolved beforehand. The slash check keeps siblings out:
// with top "/a/b", "/a/b/c" is inside and "/a/bc" is not. A top of "/" already ends in its slash.
bool isInside (const fs::path& real, const fs::path& top)
{
    const auto& path = real.native();
    const auto& prefix = top.native();
    return path == prefix || (path.size() > prefix.size() && path.compare (0, prefix.size(), prefix) == 0
                              && (prefix.back() == '/' || path[prefix.size()] == '/'));
}

bool isUtf8 (const std::string& name)
{
    return juce::CharPointer_UTF8::isValidString (name.data(), (int) name.size());
}
} // namespace

WalkReport walkFiles (const juce::File& root, const std::function<bool (const juce::File&)>& visit,
                      const WalkLimits& limits, const std::atomic<bool>* stop)
{
    WalkReport report;
    std::error_code error;
    const fs::path shownRoot (root.getFullPathName().toStdString());
    const auto top = fs::canonical (shownRoot, error);
    if (error || ! fs::is_directory (top, error))
        return report;

    std::set<fs::path> entered;
    std::vector<Folder> pending { { shownRoot, top, 0 } };
    int entries = 0;
    while (! pending.empty())
    {
        const auto folder = std::move (pending.back());
        pending.pop_back();
        // Checked when a folder leaves the stack, since two links to one folder may both be
        // waiting there; the first one popped decides the path its files are shown under.
        if (! entered.insert (folder.real).second)
            continue;

        std::vector<Folder> subfolders;
        // A folder that cannot be listed, or fails midway, ends only this loop; the pending
        // folders are still walked.
        fs::directory_iterator it (folder.real, fs::directory_options::skip_permission_denied, error);
        for (; ! error && it != fs::directory_iterator(); it.increment (error))
        {
            // The count runs over the whole walk, not per folder.
            if (++entries > limits.maxEntries || (stop != nullptr && stop->load()))
            {
                report.cut = true;
                return report;
            }
            const auto name = it->path().filename();
            std::error_code statusError;
            const auto status = it->status (statusError); // through a link
            if (statusError)
                continue;
            // A folder with such a name is skipped with everything below it, and is not counted.
            if (! isUtf8 (name.native()))
            {
                report.unnamedFiles += fs::is_regular_file (status) ? 1 : 0;
                continue;
            }
            if (fs::is_directory (status))
            {
                // The root has depth 0, so with a limit of 16 the files of a folder at depth 16
                // are still visited, but its subfolders are not.
                if (folder.depth >= limits.maxDepth)
                {
                    report.cut = true;
                    continue;
                }
                // The parent is resolved already, so a plain subfolder needs no resolving; only a
                // link can lead elsewhere.
                auto real = folder.real / name;
                if (it->is_symlink (statusError))
                {
                    real = fs::canonical (it->path(), statusError);
                    if (statusError || ! isInside (real, top))
                        continue;
                }
                subfolders.push_back ({ folder.shown / name, real, folder.depth + 1 });
            }
            else if (fs::is_regular_file (status))
            {
                if (! visit (juce::File (juce::String::fromUTF8 ((folder.shown / name).c_str()))))
                    return report;
            }
        }
        // Reversed onto the stack, so the folders of a level are walked in the order they were listed.
        pending.insert (pending.end(), std::make_move_iterator (subfolders.rbegin()), std::make_move_iterator (subfolders.rend()));
    }
    return report;
}
} // namespace services
