#include "rig/model/RunningProcess.h"

#include <fstream>
#include <optional>
#include <sstream>

namespace rig
{
namespace
{
struct ProcessStat
{
    char state = '?';
    juce::int64 startTicks = 0;
};

/** The state and start of process `pid` from /proc/<pid>/stat; nothing when no process has that id. */
std::optional<ProcessStat> statOf (int pid)
{
    std::ifstream in ("/proc/" + std::to_string (pid) + "/stat");
    std::string line;
    if (! std::getline (in, line))
        return std::nullopt;
    // The name in parentheses may hold spaces and parentheses of its own: the fields start after the last one.
    const auto nameEnd = line.rfind (')');
    if (nameEnd == std::string::npos)
        return std::nullopt;
    std::istringstream fields (line.substr (nameEnd + 1));
    ProcessStat stat;
    fields >> stat.state;
    // The start is the stat's 22nd field; the state, read above, its 3rd.
    std::string skipped;
    for (int field = 4; field < 22; ++field)
        fields >> skipped;
    if (! (fields >> stat.startTicks))
        return std::nullopt;
    return stat;
}
} // namespace

RunningProcess RunningProcess::of (int pid)
{
    const auto stat = statOf (pid);
    return { pid, stat ? stat->startTicks : 0 };
}

bool RunningProcess::stillRuns() const
{
    if (pid <= 0)
        return false;
    const auto stat = statOf (pid);
    return stat && stat->state != 'Z' && stat->state != 'X' && stat->startTicks == startTicks;
}
} // namespace rig
