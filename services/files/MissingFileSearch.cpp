/*
 * Runs searches one after another on a single lasting worker and brings the answer back to the
 * message thread. `start` and `cancel` each raise `asked`; the worker notes the number it took,
 * and its result counts only while that number is current, both when it is stored and when it is
 * delivered.
 */
#include "services/files/MissingFileSearch.h"

namespace services
{
MissingFileSearch::MissingFileSearch (std::function<void (FilesByName)> whenFound)
    : onFound (std::move (whenFound))
{
}

MissingFileSearch::~MissingFileSearch()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        quitting = true;
        stop.store (true);
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
    // Comes after the join, when the worker can no longer trigger an update that would reach a
    // destroyed object.
    cancelPendingUpdate();
}

void MissingFileSearch::start (const juce::File& folder, std::set<juce::String> wanted)
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        ++asked;
        stop.store (true); // the search under way, if any, is of no use any more
        root = folder;
        names = std::move (wanted);
        requested = true;
        if (! worker.joinable())
            worker = std::thread ([this] { run(); });
    }
    searching = true;
    wake.notify_all();
}

void MissingFileSearch::cancel()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        ++asked;
        stop.store (true);
        requested = false;
    }
    searching = false;
}

void MissingFileSearch::run()
{
    std::unique_lock<std::mutex> hold (lock);
    for (;;)
    {
        wake.wait (hold, [this] { return quitting || requested; });
        if (quitting)
            return;
        requested = false;
        // Cleared under the same lock that takes the request, so a later `start` or `cancel` sets
        // it again and its stop is not lost.
        stop.store (false);
        const auto search = asked;
        const auto folder = root;
        auto wanted = std::move (names);

        // Released for the walk, so `start` and `cancel` do not wait for the disk.
        hold.unlock();
        auto result = findFilesByName (folder, std::move (wanted), &stop);
        hold.lock();

        if (search == asked)
        {
            found = std::move (result);
            answered = search;
            triggerAsyncUpdate();
        }
    }
}

void MissingFileSearch::handleAsyncUpdate()
{
    FilesByName result;
    {
        const std::lock_guard<std::mutex> hold (lock);
        // A search started or cancelled after this one finished has the last word.
        if (answered != asked || ! searching)
            return;
        result = std::move (found);
    }
    // Cleared before the callback, so a `start` made from inside it stays in force.
    searching = false;
    if (onFound)
        onFound (std::move (result));
}
} // namespace services
