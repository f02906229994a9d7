/*
 * Reads marker files as short lists of distinct lines, and sets aside those that cannot be read or
 * hold too many lines.
 */
#include "rig/services/PluginMarkers.h"

#include "rig/model/BoundedText.h"
#include "rig/services/DamagedFiles.h"

namespace rig
{
juce::StringArray readMarkerLines (const juce::File& marker)
{
    juce::StringArray lines;
    if (const auto text = bounded::readText (marker))
        for (const auto& line : juce::StringArray::fromLines (text.text))
            if (line.isNotEmpty() && ! lines.contains (line) && lines.size() < maxMarkerLines)
                lines.add (line);
    return lines;
}

void setAsideUnusableMarker (const juce::File& marker)
{
    const auto text = bounded::readText (marker);
    if (text.refusal == bounded::Refusal::missing)
        return;
    // Blank and repeated lines count here, whereas readMarkerLines skips them before it applies
    // the limit.
    if (! text || juce::StringArray::fromLines (text.text).size() > maxMarkerLines)
        setAsideDamaged (marker);
}
} // namespace rig
