#pragma once

#include "rig/model/BlockType.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ui
{
/** A capture or response file a scan found, with the capture kind its file states (0 for responses). */
struct ScannedFile
{
    juce::File file;
    int captureKind = 0;
};

/** One folder's files as a finished scan left them: sorted by name, numbers by value, ignoring case. */
struct FolderListing
{
    juce::File folder;
    std::vector<ScannedFile> files;
    bool scanned = false;  // false: no scan of this folder has finished yet
    bool cut = false;      // the folder held more than `FolderScanner::maxFiles` files, or more than a walk takes
    int unnamedFiles = 0;  // files left out because their names are not UTF-8
};

/**
    Scans the browser's capture and response folders on a thread of its own, so a huge folder, a slow disk or
    a link to the whole disk never holds up the message thread. The walks are bounded and stay inside their
    folder (`rig::walkFiles`); of what they find, the first `maxFiles` by name are kept, capture kinds read.
    `onScanned` runs on the message thread when a finished scan differs from the listing before it.
*/
class FolderScanner : private juce::AsyncUpdater
{
public:
    enum Kind
    {
        captures,
        responses
    };

    static constexpr int maxFiles = 3000;

    explicit FolderScanner (std::function<void()> onScanned);
    ~FolderScanner() override;

    /** The last finished listing of `folder` (empty and not `scanned` before the first). With `rescan`, or
        when that folder has no listing, a fresh scan of it is asked for unless one is under way. Message
        thread. */
    FolderListing listing (Kind kind, const juce::File& folder, bool rescan);
    /** Blocks until no scan is asked for or under way; false when `timeoutMs` passed first. */
    bool waitUntilIdle (int timeoutMs);

    /** A whole scan of one folder, on the calling thread; `abandon` ends it early. */
    static FolderListing scan (Kind kind, const juce::File& folder, const std::atomic<bool>& abandon);

    /** The block type whose files a scan of `kind` lists: its file pattern says which files those are. */
    static const rig::BlockType& typeOf (Kind kind);

private:
    struct Slot
    {
        juce::File wanted;
        bool requested = false;
        bool busy = false;
        FolderListing done;
    };

    void run();
    void handleAsyncUpdate() override;

    std::function<void()> onScanned;
    std::mutex lock;
    std::condition_variable wake, idle;
    Slot slots[2];
    bool quitting = false;
    std::atomic<bool> abandon { false };
    std::thread worker;
};
} // namespace ui
