/*
 * Keeps a block's playing file and its newest requested file together under one spin lock, so
 * every getter copies out a consistent state. `request` opens a request, `setLoaded` records a
 * file that went in, and `settle` closes the request. What to save or report is worked out from
 * these fields on demand.
 */
#include "rig/model/BlockFileState.h"

namespace rig
{
juce::File BlockFileState::loaded() const
{
    const juce::SpinLock::ScopedLockType held (lock);
    return loadedFile;
}

void BlockFileState::setLoaded (const juce::File& file)
{
    const juce::SpinLock::ScopedLockType held (lock);
    loadedFile = file;
    // Counts even when the same file goes in again, which comparing paths would miss.
    ++taken;
}

int BlockFileState::filesTaken() const
{
    const juce::SpinLock::ScopedLockType held (lock);
    return taken;
}

juce::File BlockFileState::requested() const
{
    const juce::SpinLock::ScopedLockType held (lock);
    return requestedFile;
}

void BlockFileState::request (const juce::File& file, bool loading, const Report& notLoaded)
{
    const juce::SpinLock::ScopedLockType held (lock);
    requestedFile = file;
    notLoadedReason = loading ? Report() : notLoaded;
    failedReason = {};
    pending = loading;
    // Unlike `pending`, this stays true after `settle`, so a failed load does not count as
    // missing.
    loadRequested = loading;
    // A block that already plays a file keeps playing it until the new one is in.
    awaiting.store (loading && loadedFile == juce::File());
}

void BlockFileState::settle (int request, const Report& failure)
{
    const juce::SpinLock::ScopedLockType held (lock);
    // With request 2 the newest, the end of request 1 leaves `pending` and `awaiting` for request
    // 2 to clear.
    if (newestRequest.load() == request)
    {
        pending = false;
        failedReason = failure;
        awaiting.store (false);
    }
}

Report BlockFileState::failureLeavingNothing() const
{
    const juce::SpinLock::ScopedLockType held (lock);
    return loadedFile == juce::File() ? failedReason : Report();
}

Report BlockFileState::failureBesidePlaying() const
{
    const juce::SpinLock::ScopedLockType held (lock);
    return loadedFile == juce::File() ? Report() : failedReason;
}

bool BlockFileState::isMissing() const
{
    const juce::SpinLock::ScopedLockType held (lock);
    return requestedFile != juce::File() && ! pending && ! loadRequested && loadedFile == juce::File();
}

Report BlockFileState::whyNotLoaded() const
{
    const juce::SpinLock::ScopedLockType held (lock);
    return notLoadedReason;
}

bool BlockFileState::isPending() const
{
    const juce::SpinLock::ScopedLockType held (lock);
    return pending;
}

juce::File BlockFileState::saved() const
{
    const juce::SpinLock::ScopedLockType held (lock);
    // With A playing and B loading this gives B; once B fails it gives A, or B if nothing plays.
    if (requestedFile != juce::File() && (pending || loadedFile == juce::File()))
        return requestedFile;
    return loadedFile;
}
} // namespace rig
