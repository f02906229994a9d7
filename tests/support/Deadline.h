#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support
{
/**
    Ends the test process with a failure when the scope it guards has not been left within `seconds`. A read that
    waits on a FIFO never returns: without it the suite would show only ctest's timeout, a quarter of an hour later.
    The default is far beyond what a guarded step takes under the sanitizers on two busy cores: it tells a hang,
    never a slow run (a step that is merely slow is caught by what the test checks, not by the time).
*/
class Deadline
{
public:
    Deadline (const std::string& what, double seconds = 120.0)
        : watcher ([this, what, seconds] {
              std::unique_lock<std::mutex> lock (mutex);
              if (! left.wait_for (lock, std::chrono::duration<double> (seconds), [this] { return done; }))
              {
                  std::fprintf (stderr, "Still waiting after %g s: %s\n", seconds, what.c_str());
                  std::fflush (stderr);
                  std::_Exit (1);
              }
          })
    {
    }

    ~Deadline()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        left.notify_all();
        watcher.join();
    }

    Deadline (const Deadline&) = delete;
    Deadline& operator= (const Deadline&) = delete;

private:
    std::mutex mutex;
    std::condition_variable left;
    bool done = false;
    std::thread watcher; // last: it starts once the rest is built
};
} // namespace testing_support
