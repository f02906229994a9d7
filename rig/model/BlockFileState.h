#pragma once

#include "rig/model/Report.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

namespace rig
{
/**
    The files of one block and where their loads stand: the file it plays, the file the player asked for most
    recently, whether that file's background load is still on its way, and the number of the newest request, so
    that the result of an older load is dropped. The message thread asks for files, background threads load them
    one at a time and settle their requests, and the audio thread reads only `isAwaiting`.
*/
class BlockFileState
{
public:
    /** The file the block plays; none before a load went in. Any thread but the audio thread. */
    juce::File loaded() const;
    void setLoaded (const juce::File& file);
    /** Counts the files put in by `setLoaded`: a load that leaves it as it was did not take its file. */
    int filesTaken() const;

    /** The file most recently asked for, loaded or not yet. */
    juce::File requested() const;
    /** Notes the player's newest file; `loading`: a background load of it is on its way, else the file is only kept
        for the preset, not loaded for the reason `notLoaded` gives (none: it was not found). */
    void request (const juce::File& file, bool loading, const Report& notLoaded = {});
    /** The load of request number `request` has ended, well or, with `failure` saying why, not; an older
        request's end changes nothing. */
    void settle (int request, const Report& failure = {});
    /** Why the newest request's load failed, kept until another file is asked for, while the block plays no file
        in its stead: the block names a file it cannot play. Empty when the load did not fail. */
    Report failureLeavingNothing() const;
    /** The same, while an earlier file plays on: what the player picked was not taken, and the block is sound. */
    Report failureBesidePlaying() const;
    /** Whether the newest requested file is still loading. */
    bool isPending() const;
    /** Whether the block names a file that was not found: asked for without a load, none playing. */
    bool isMissing() const;
    /** Why the file asked for without a load was not loaded; empty when it was not found. */
    Report whyNotLoaded() const;
    /** Whether the block waits for the first file it was asked to play, with nothing playing meanwhile. Any
        thread. */
    bool isAwaiting() const noexcept { return awaiting.load (std::memory_order_relaxed); }
    /** The file a preset names: the newest request while it loads, and after a failed load that left nothing
        playing; otherwise the file that plays. A save never drops a file the player chose. */
    juce::File saved() const;

    /** Numbers a new request, which makes every older one stale. */
    int newRequest() noexcept { return ++newestRequest; }
    /** Whether no file was asked for after request number `request`. */
    bool isNewest (int request) const noexcept { return newestRequest.load() == request; }
    /** Runs `load` under the one-load-at-a-time lock if `request` is still the newest; whether it ran.
        Background threads only: it may wait for another load of the same block. */
    template <typename Load>
    bool loadIfNewest (int request, Load&& load)
    {
        const std::lock_guard<std::mutex> oneAtATime (loadMutex);
        if (! isNewest (request))
            return false;
        load();
        return true;
    }

private:
    /** Guards the two files and the pending flag, which change together. */
    mutable juce::SpinLock lock;
    juce::File loadedFile;
    juce::File requestedFile;
    int taken = 0;
    bool pending = false;
    /** Whether the newest request was loaded, well or not, rather than noted as not found. */
    bool loadRequested = false;
    Report notLoadedReason;
    Report failedReason;
    std::atomic<bool> awaiting { false };
    std::atomic<int> newestRequest { 0 };
    /** Held by a background load around the block's `loadFile`, so that loads of one block never overlap. */
    std::mutex loadMutex;
};
} // namespace rig
