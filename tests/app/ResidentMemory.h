#pragma once

#include <fstream>
#include <unistd.h>

namespace testing_support
{
/** This process's resident memory in MiB, from /proc/self/statm, without the pages of files (its code, paged in
    as a load first runs it), which no allocator holds. */
inline double residentMiB()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0, ofFiles = 0;
    statm >> pages >> resident >> ofFiles;
    return (double) (resident - ofFiles) * (double) ::sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}
} // namespace testing_support
