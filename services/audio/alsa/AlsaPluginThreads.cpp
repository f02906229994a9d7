/*
 * Finds a plug-in's threads by difference: the constructor records the thread ids present and
 * renames the calling thread, and `raise` looks at the ids that have appeared since. It therefore
 * has to run after the opens to find them.
 */
#include "services/audio/alsa/AlsaPluginThreads.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <pthread.h>
#include <sched.h>
#include <string>

namespace services
{
namespace
{
/** The ids of this process's threads. */
std::set<pid_t> threadIds()
{
    std::set<pid_t> ids;
    if (DIR* tasks = opendir ("/proc/self/task"))
    {
        // atol gives 0 for "." and "..", which the test drops.
        while (const dirent* entry = readdir (tasks))
            if (const auto id = (pid_t) std::atol (entry->d_name); id > 0)
                ids.insert (id);
        closedir (tasks);
    }
    return ids;
}

std::string threadName (pid_t id)
{
    std::ifstream comm ("/proc/self/task/" + std::to_string (id) + "/comm");
    std::string name;
    std::getline (comm, name);
    return name;
}

/** What a plug-in names the threads it starts: PipeWire's loop thread. */
bool namedByAPlugIn (const std::string& name)
{
    return name == "alsa-pipewire";
}
} // namespace

std::mutex AlsaPluginThreads::opening;

AlsaPluginThreads::AlsaPluginThreads()
{
    pthread_getname_np (pthread_self(), ownName, sizeof (ownName));
    // Holds the calling thread's id too, so `raise` passes over it although it carries the mark.
    before = threadIds();
    pthread_setname_np (pthread_self(), mark);
}

AlsaPluginThreads::~AlsaPluginThreads()
{
    // The lock is a member, released after this body, so the name is back before another opener
    // takes its turn.
    pthread_setname_np (pthread_self(), ownName);
}

void AlsaPluginThreads::raise (int priority) const
{
    const sched_param realtime { priority };
    for (const auto id : threadIds())
    {
        if (before.count (id) != 0 || sched_getscheduler (id) != SCHED_OTHER)
            continue;
        if (const auto name = threadName (id); name == mark || namedByAPlugIn (name))
            sched_setscheduler (id, SCHED_FIFO, &realtime);
    }
}
} // namespace services
