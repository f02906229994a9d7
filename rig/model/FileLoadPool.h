#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rig
{
/**
    The threads a rig's block files load on: a few threads that run the loads asked for in turn. A load may not
    outlive the pool: closing it drops the loads not yet begun, tells those under way to stop (the question in force
    on a load's thread, `nam::StopQuestion::inForce`, says stop once the pool closes, or once the program is asked to
    quit: `platform::requestQuit`) and waits for them, so nothing a load reads (the engine's tables, the rig's blocks) goes while one runs. Loads
    asked for on the message thread; the pool closes there too. Not a juce::ThreadPool: that kills a thread which
    overruns the time it is given to stop, leaving what it held locked or half-built; here such a thread is let go
    to end on its own. Whatever a load throws ends that load alone.
*/
class FileLoadPool
{
public:
    /** Enough for a preset's capture and response to load side by side; more would only parse files nobody
        waits for side by side with the one the player waits for. */
    static constexpr int defaultThreads = 2;
    /** How long closing waits for a load to reach its next stop: far beyond any parse stage, short of a disk
        that never answers. */
    static constexpr int closeBoundMs = 10000;

    explicit FileLoadPool (int threads = defaultThreads);
    /** Closes the pool, waiting at most `closeBoundMs` unless it was closed already. */
    ~FileLoadPool();

    FileLoadPool (const FileLoadPool&) = delete;
    FileLoadPool& operator= (const FileLoadPool&) = delete;

    /** Queues the load; false once the pool is closed, or when it has no thread and none could start. */
    bool start (std::function<void()> load);

    /** Drops the loads not yet begun, tells the ones under way to stop, and waits up to `boundMs` for them.
        True when every thread ended; otherwise the threads that still run are left to end on their own. Later
        loads are refused. A pool closes once: closing it again waits for nothing, so a quit that closes the rig's
        pool and then destroys it waits its bound once. */
    bool close (int boundMs);

private:
    /** Shared with the threads, so that a thread left running after a bounded close still finds it. */
    struct Queue
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::function<void()>> loads;
        std::atomic<bool> closing { false };
        int idle = 0;
        int ended = 0;
    };

    static void serve (std::shared_ptr<Queue> queue);

    std::shared_ptr<Queue> queue = std::make_shared<Queue>();
    std::vector<std::thread> threads;
    const int maxThreads;
};
} // namespace rig
