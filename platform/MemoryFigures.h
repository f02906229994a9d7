#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** The process's resident memory and the machine's physical memory, both in MiB; 0 for a figure that
    could not be read. */
struct MemoryFigures
{
    double processMiB = 0.0;
    double totalMiB = 0.0;
};

/** Reads /proc/self/status and the page counts of the system; two small reads, not for every paint. */
MemoryFigures readMemoryFigures();

/** The "VmRSS:" line of a /proc status text in MiB; 0 when there is none or it does not read as kB. */
double residentMiBFromStatus (const juce::String& statusText);
} // namespace platform
