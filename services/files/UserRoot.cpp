#include "services/files/UserRoot.h"

#include "platform/XdgFolders.h"
#include "rig/bounded/BoundedText.h"
#include "services/settings/EarlierProductNames.h"
#include "services/files/FolderCopy.h"
#include "services/files/UserRootNotes.h"

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace services
{
namespace
{
/** The copy of an earlier data folder, on a thread of its own for as long as the process runs or it lasts. */
class BackgroundCopy
{
public:
    BackgroundCopy (const juce::File& from, const juce::File& to)
        : source (from), target (to), copy (from, to), thread ([this] { work(); })
    {
    }

    ~BackgroundCopy()
    {
        // Quitting does not wait for gigabytes: the next start carries on from the files already copied.
        copy.stop();
        thread.join();
    }

    rig::Report takeNote()
    {
        if (const int state = finished.load(); state != 0)
        {
            if (std::exchange (endReported, true))
                return {};
            return state > 0 ? userRootNotes::copied (source) : userRootNotes::copyFailed (source, copy.error());
        }
        const int tenth = (int) (copy.progress() * 10.0);
        if (tenth == lastTenth)
            return {};
        lastTenth = tenth;
        return userRootNotes::copying (source, tenth * 10);
    }

private:
    void work() { finished.store (copyEarlierFolder (copy, target) ? 1 : -1); }

    const juce::File source, target;
    FolderCopy copy;
    std::atomic<int> finished { 0 }; // 1 whole, -1 failed or stopped
    int lastTenth = -1;
    bool endReported = false;
    std::thread thread; // last: it starts once everything it reads is built
};

struct BuiltRoot
{
    juce::File folder;
    rig::Report takeOverError;
    std::unique_ptr<BackgroundCopy> copy;
};

BuiltRoot& builtRoot()
{
    static BuiltRoot root = [] {
        const auto plan = prepareUserRoot (desktopMusicFolder());
        BuiltRoot built { plan.folder, plan.error, nullptr };
        if (plan.copySource != juce::File())
            built.copy = std::make_unique<BackgroundCopy> (plan.copySource, plan.copyTarget);
        return built;
    }();
    return root;
}

bool moveInPlace (const juce::File& from, const juce::File& to)
{
    return from.moveFileTo (to);
}
} // namespace

bool copyEarlierFolder (FolderCopy& copy, const juce::File& target)
{
    const bool copied = copy.run();
    if (copied && target.getChildFile (wholeCopyMark).create())
        return true;
    // Stopped: the error stays empty. Links inside are removed as links, never followed.
    if ((copied || ! copy.error().isEmpty()) && target.isDirectory())
        target.deleteRecursively (false);
    return false;
}

juce::File desktopMusicFolder()
{
    // The desktop writes a few lines; anything much larger is not its file.
    constexpr juce::int64 maxUserDirsBytes = 64 * 1024;
    return platform::musicFolder (rig::bounded::readText (platform::userDirsFile(), maxUserDirsBytes).text);
}

UserRootPlan prepareUserRoot (const juce::File& musicFolder, const FolderMove& move)
{
    const auto root = userRootIn (musicFolder);
    const FolderMove moveFolder = move ? move : FolderMove (&moveInPlace);
    UserRootPlan plan { root, {}, {}, {} };
    for (const auto& earlier : earlierProductNames())
    {
        const auto old = musicFolder.getChildFile (earlier);
        if (root.exists() || ! old.isDirectory())
            continue;
        // A rename: instant however large the library, its links stay links, and the disk holds it once.
        if (moveFolder (old, root))
            continue;

        // Another file system. The earlier folder stays the player's while a copy is made beside the new one;
        // a copy made whole in an earlier run takes what that run changed, and only then becomes the folder.
        const auto copy = userRootCopyIn (musicFolder);
        const auto mark = copy.getChildFile (wholeCopyMark);
        if (mark.existsAsFile())
        {
            FolderCopy catchUp (old, copy);
            if (catchUp.run() && mark.deleteFile() && copy.moveFileTo (root))
                continue;
            plan.error = userRootNotes::catchUpFailed (old, root, catchUp.error());
        }
        mark.deleteFile();
        plan.folder = old;
        plan.copySource = old;
        plan.copyTarget = copy;
        break;
    }
    plan.folder.createDirectory();
    for (const auto* sub : { "Capturas", "IRs", "Presets" })
        plan.folder.getChildFile (sub).createDirectory();
    return plan;
}

juce::File userRoot()
{
    return builtRoot().folder;
}

rig::Report userRootTakeOverError()
{
    return builtRoot().takeOverError;
}

rig::Report takeUserRootCopyNote()
{
    auto& copy = builtRoot().copy;
    return copy != nullptr ? copy->takeNote() : rig::Report();
}
} // namespace services
