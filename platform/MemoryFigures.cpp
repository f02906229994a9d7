/*
 * Turns the kernel's status text and sysconf's page counts into MiB, leaving a figure at 0 when
 * its source fails.
 */
#include "platform/MemoryFigures.h"

#include <unistd.h>

namespace platform
{
double residentMiBFromStatus (const juce::String& statusText)
{
    for (const auto& line : juce::StringArray::fromLines (statusText))
    {
        if (! line.startsWith ("VmRSS:"))
            continue;
        auto fields = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (":", false, false), false);
        // The padding before the number yields empty tokens; without them "VmRSS:   2048 kB"
        // leaves two fields, "2048" and "kB", and gives 2.0.
        fields.removeEmptyStrings();
        if (fields.size() != 2 || ! fields[1].equalsIgnoreCase ("kB") || ! fields[0].containsOnly ("0123456789"))
            return 0.0;
        return (double) fields[0].getLargeIntValue() / 1024.0;
    }
    return 0.0;
}

MemoryFigures readMemoryFigures()
{
    MemoryFigures figures;
    figures.processMiB = residentMiBFromStatus (juce::File ("/proc/self/status").loadFileAsString());
    const long pages = sysconf (_SC_PHYS_PAGES), pageSize = sysconf (_SC_PAGESIZE);
    // sysconf returns -1 on failure, so both must be positive; the integer division drops any
    // fraction of a MiB.
    if (pages > 0 && pageSize > 0)
        figures.totalMiB = (double) ((juce::int64) pages * (juce::int64) pageSize / (1 << 20));
    return figures;
}
} // namespace platform
