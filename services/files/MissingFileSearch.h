#pragma once

#include "services/files/MissingBlockFiles.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace services
{
/**
    Looks for files by name under a folder (`findFilesByName`) on a thread of its own, so a huge folder, a
    slow disk or a loop of links never holds up the message thread. Only the latest search counts: starting
    another or cancelling tells the one under way to stop, and its result is never handed over. `onFound`
    runs on the message thread with what the latest search found. The thread starts with the first search.
*/
class MissingFileSearch : private juce::AsyncUpdater
{
public:
    explicit MissingFileSearch (std::function<void (FilesByName)> onFound);
    ~MissingFileSearch() override;

    /** Message thread. */
    void start (const juce::File& root, std::set<juce::String> names);
    /** Message thread; `onFound` is not called for the search under way. */
    void cancel();

private:
    void run();
    void handleAsyncUpdate() override;

    std::function<void (FilesByName)> onFound;
    bool searching = false;

    std::mutex lock;
    std::condition_variable wake;
    juce::File root;
    std::set<juce::String> names;
    juce::uint64 asked = 0;    // the latest search started or cancelled
    juce::uint64 answered = 0; // the search whose result `found` holds
    bool requested = false;
    bool quitting = false;
    FilesByName found;
    std::atomic<bool> stop { false };
    std::thread worker;
};
} // namespace services
