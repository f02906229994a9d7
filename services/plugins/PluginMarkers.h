#pragma once

#include <juce_core/juce_core.h>

namespace services
{
/** A marker names the plug-ins being scanned or created: a handful of lines at the most. */
constexpr int maxMarkerLines = 64;

/** The marker's distinct lines, at most `maxMarkerLines` of them; none when it is missing, no regular file or
    larger than any text file of ours. Never waits: a FIFO in its place is not opened for reading. */
juce::StringArray readMarkerLines (const juce::File& marker);

/**
    Sets a marker aside beside itself (".damaged") when it is not the handful of lines a scan or a creation
    leaves: a FIFO, a link to a device, a huge file or one of thousands of lines. JUCE's scanner reads its marker
    whole and blocking and checks each line against all before it, and the host rewrites its own from what it
    read, so such a marker would hold the message thread for minutes or for ever.
*/
void setAsideUnusableMarker (const juce::File& marker);

/**
    Holds a plug-in's identifier in the creation marker while the plug-in is created, as the scanner does in its
    own marker while it scans one: if the creation takes the program down, the next start finds the identifier
    and blacklists it. A separate file, because the scanner blacklists everything left in its own at every scan.
    No marker is written for an empty file.
*/
class ScopedCreationMark
{
public:
    ScopedCreationMark (const juce::File& markerFile, const juce::String& identifier);
    ~ScopedCreationMark();

private:
    void write (bool present) const;

    juce::File file;
    juce::String id;

    JUCE_DECLARE_NON_COPYABLE (ScopedCreationMark)
};
} // namespace services
