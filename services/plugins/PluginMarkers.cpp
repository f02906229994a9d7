#include "services/plugins/PluginMarkers.h"

#include "rig/bounded/BoundedText.h"
#include "services/files/DamagedFiles.h"

namespace services
{
juce::StringArray readMarkerLines (const juce::File& marker)
{
    juce::StringArray lines;
    if (const auto text = rig::bounded::readText (marker))
        for (const auto& line : juce::StringArray::fromLines (text.text))
            if (line.isNotEmpty() && ! lines.contains (line) && lines.size() < maxMarkerLines)
                lines.add (line);
    return lines;
}

void setAsideUnusableMarker (const juce::File& marker)
{
    const auto text = rig::bounded::readText (marker);
    if (text.refusal == rig::bounded::Refusal::missing)
        return;
    if (! text || juce::StringArray::fromLines (text.text).size() > maxMarkerLines)
        setAsideDamaged (marker);
}

ScopedCreationMark::ScopedCreationMark (const juce::File& markerFile, const juce::String& identifier)
    : file (markerFile), id (identifier)
{
    write (true);
}

ScopedCreationMark::~ScopedCreationMark()
{
    write (false);
}

void ScopedCreationMark::write (bool present) const
{
    if (file == juce::File())
        return;
    // Read like every file of ours: a FIFO or a link to a device put here would hold the message thread for
    // ever or fill the memory. Such a marker is kept beside, and a fresh one is written.
    setAsideUnusableMarker (file);
    auto lines = readMarkerLines (file);
    lines.removeString (id);
    if (present)
        lines.add (id);
    if (lines.isEmpty())
        file.deleteFile();
    else
        file.replaceWithText (lines.joinIntoString ("\n"), true, true);
}
} // namespace services
