/*
 * Walks capture and response folders on one worker thread and keeps the last accepted result of
 * each kind for the message thread to copy. A request is written into the kind's slot and wakes
 * the worker, which scans with the lock released, stores the result if it is still wanted and
 * differs, and then has the callback run through the async updater. The mutex guards the slots and
 * the quit flag; the stop flag is atomic because a scan polls it without the lock.
 */
#include "ui/browser/FolderScanner.h"

#include "rig/blocks/capture/NamKind.h"
#include "rig/model/BlockRegistry.h"
#include "services/files/FolderWalk.h"

#include <algorithm>

namespace ui
{
namespace
{
// Decides whether a finished scan is worth announcing. The first scan of an empty folder still
// counts as different, because `scanned` goes from false to true.
bool sameFiles (const FolderListing& a, const FolderListing& b)
{
    return a.folder == b.folder && a.scanned == b.scanned && a.cut == b.cut && a.unnamedFiles == b.unnamedFiles
        && std::equal (a.files.begin(), a.files.end(), b.files.begin(), b.files.end(), [] (const ScannedFile& x, const ScannedFile& y) {
               return x.file == y.file && x.captureKind == y.captureKind;
           });
}
} // namespace

// The thread starts inside this initialiser list, so `worker` must stay the last member declared:
// `run` uses the lock, the conditions and the slots at once.
FolderScanner::FolderScanner (std::function<void()> whenScanned)
    : onScanned (std::move (whenScanned)), worker ([this] { run(); })
{
}

FolderScanner::~FolderScanner()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        quitting = true;
        abandon.store (true);
    }
    wake.notify_all();
    worker.join();
    // Comes after the join, since the worker could trigger another update until it has ended.
    cancelPendingUpdate();
}

FolderListing FolderScanner::listing (Kind kind, const juce::File& folder, bool rescan)
{
    bool asked = false;
    FolderListing result;
    {
        const std::lock_guard<std::mutex> hold (lock);
        auto& slot = slots[kind];
        const bool stale = rescan || slot.done.folder != folder;
        // A repeated request for the folder already queued or being scanned is dropped, so
        // frequent rebuilds do not restart a long scan.
        if (stale && ! ((slot.busy || slot.requested) && slot.wanted == folder))
        {
            // A scan of another folder of this kind is of no use any more.
            if (slot.busy)
                abandon.store (true);
            slot.wanted = folder;
            slot.requested = asked = true;
        }
        if (slot.done.folder == folder)
            result = slot.done;
        else
            result.folder = folder;
    }
    if (asked)
        wake.notify_all();
    return result;
}

bool FolderScanner::waitUntilIdle (int timeoutMs)
{
    std::unique_lock<std::mutex> hold (lock);
    // The wait releases the lock so the worker can finish. On true the listings are stored, but
    // the `onScanned` call may still be pending on the message thread.
    return idle.wait_for (hold, std::chrono::milliseconds (timeoutMs), [this] {
        return std::none_of (std::begin (slots), std::end (slots), [] (const Slot& s) { return s.requested || s.busy; });
    });
}

const rig::BlockType& FolderScanner::typeOf (Kind kind)
{
    return *rig::BlockRegistry::find (kind == captures ? rig::captureTypeId : rig::responseTypeId);
}

FolderListing FolderScanner::scan (Kind kind, const juce::File& folder, const std::atomic<bool>& stop)
{
    FolderListing listing;
    listing.folder = folder;
    const auto& type = typeOf (kind);
    std::vector<juce::File> found;
    const auto report = services::walkFiles (folder, [&] (const juce::File& file) {
        if (type.readsFile (file))
            found.push_back (file);
        return true;
    }, {}, &stop);

    // Sorted before the cut, so the list keeps the same files whatever order the disk returns them in.
    std::sort (found.begin(), found.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension(), false) < 0;
    });
    // With 3001 matching files, `cut` becomes true and the first 3000 by name stay.
    listing.cut = report.cut || found.size() > (size_t) maxFiles;
    found.resize (std::min (found.size(), (size_t) maxFiles));
    listing.unnamedFiles = report.unnamedFiles;
    for (const auto& file : found)
    {
        // Stopping here leaves a partial list that is still marked scanned, so `run` checks the
        // flag before it stores anything.
        if (stop.load())
            break;
        listing.files.push_back ({ file, kind == captures ? (int) rig::namKindFromFile (file) : 0 });
    }
    listing.scanned = true;
    return listing;
}

void FolderScanner::run()
{
    std::unique_lock<std::mutex> hold (lock);
    for (;;)
    {
        wake.wait (hold, [this] { return quitting || slots[captures].requested || slots[responses].requested; });
        if (quitting)
            return;
        // Captures go first when both kinds are waiting; the responses request stays set for the
        // next turn.
        const auto kind = slots[captures].requested ? captures : responses;
        auto& slot = slots[kind];
        slot.requested = false;
        slot.busy = true;
        // Cleared under the lock before the scan starts, so a stop meant for the previous scan
        // does not end this one.
        abandon.store (false);
        const auto folder = slot.wanted;

        hold.unlock();
        auto result = scan (kind, folder, abandon);
        hold.lock();

        slot.busy = false;
        // Both checks are needed: if the wanted folder goes from A to B and back to A during a
        // scan of A, the names match again, yet the abandoned result may be incomplete.
        if (! abandon.load() && slot.wanted == folder && ! sameFiles (slot.done, result))
        {
            slot.done = std::move (result);
            triggerAsyncUpdate();
        }
        idle.notify_all();
    }
}

void FolderScanner::handleAsyncUpdate()
{
    if (onScanned)
        onScanned();
}
} // namespace ui
