#include "rig/model/FileLoadPool.h"

#include "nam/stop_question.h"
#include "platform/QuitRequest.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace rig
{
FileLoadPool::FileLoadPool (int threads) : maxThreads (std::max (1, threads)) {}

FileLoadPool::~FileLoadPool()
{
    close (closeBoundMs);
}

bool FileLoadPool::start (std::function<void()> load)
{
    std::unique_lock<std::mutex> lock (queue->mutex);
    if (queue->closing.load())
        return false;
    queue->loads.push_back (std::move (load));
    if (queue->idle == 0 && (int) threads.size() < maxThreads)
    {
        try
        {
            threads.emplace_back (serve, queue);
        }
        catch (const std::system_error&)
        {
            if (threads.empty())
            {
                // Nothing would ever run it.
                queue->loads.pop_back();
                return false;
            }
        }
    }
    lock.unlock();
    queue->changed.notify_one();
    return true;
}

bool FileLoadPool::close (int boundMs)
{
    std::deque<std::function<void()>> dropped;
    bool allEnded = false;
    {
        std::unique_lock<std::mutex> lock (queue->mutex);
        const bool closedBefore = queue->closing.exchange (true);
        std::swap (dropped, queue->loads);
        queue->changed.notify_all();
        allEnded = queue->changed.wait_for (lock, std::chrono::milliseconds (closedBefore ? 0 : boundMs),
                                            [this] { return queue->ended == (int) threads.size(); });
    }
    // The dropped loads let go of their blocks here, outside the lock.
    dropped.clear();

    for (auto& thread : threads)
    {
        if (! thread.joinable())
            continue;
        if (allEnded)
            thread.join();
        else
            thread.detach();
    }
    return allEnded;
}

void FileLoadPool::serve (std::shared_ptr<Queue> queue)
{
    // Every load on this thread is asked to stop once its pool closes, or as soon as the program is asked to quit (its
    // close comes only when the message thread reaches the quit), and no queued load begins after either.
    const auto over = [&queue] { return queue->closing.load() || platform::quitRequested(); };
    const nam::StopQuestion::InForce closing (over);
    std::unique_lock<std::mutex> lock (queue->mutex);
    for (;;)
    {
        ++queue->idle;
        queue->changed.wait (lock, [&] { return queue->closing.load() || ! queue->loads.empty(); });
        --queue->idle;
        if (over())
            break;
        auto load = std::move (queue->loads.front());
        queue->loads.pop_front();
        lock.unlock();
        try
        {
            load();
        }
        catch (...)
        {
            // A load turns its own failures into its message; one that escapes anyway (a failed allocation in a
            // reader) must end neither the program nor this thread, which serves the loads after it.
        }
        // Whatever the load held (its block, the engine it built) goes before the next load begins.
        load = nullptr;
        lock.lock();
    }
    ++queue->ended;
    queue->changed.notify_all();
}

} // namespace rig
