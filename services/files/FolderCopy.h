#pragma once

#include "rig/model/Report.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace services
{
/**
    Copies the tree of one folder into another, bringing over what the target lacks or holds in an older or
    different-sized copy: folders, regular files, and links as links (what a link points to is never copied,
    so a link out of the folder does not pull a disk's worth of files in). Nothing in the target is removed.
    Meant for a thread of its own: `run` does the work, while any thread reads the progress or asks it to stop.
*/
class FolderCopy
{
public:
    FolderCopy (juce::File source, juce::File target);

    /** Copies; true when everything was brought over, false when something failed or `stop` ended it. */
    bool run();
    /** Ends a running copy after the file it is on; the files copied so far stay. Any thread. */
    void stop() { stopRequested.store (true); }

    /** How much of the bytes to copy have been copied, 0 to 1. Any thread. */
    double progress() const;
    /** The first failure, what failed and on which path; empty while there was none. Only once `run` has
        returned. */
    const rig::Report& error() const { return failure; }

private:
    const juce::File source, target;
    std::atomic<bool> stopRequested { false };
    std::atomic<std::int64_t> bytesToCopy { -1 }, bytesCopied { 0 }; // -1 until measured
    rig::Report failure;
};
} // namespace services
