#include "ui/text/StatusTexts.h"

#include "ui/text/MidiTexts.h"
#include "ui/text/Translation.h"

namespace ui
{
juce::String reportText (const rig::Report& report)
{
    juce::StringArray lines;
    for (const auto& line : report.lines())
        lines.add (line.said ([] (const juce::String& key) { return tr (key); }));
    return lines.joinIntoString ("\n");
}

juce::String statusText (const tv::StatusLine& status)
{
    if (const auto& learned = status.learned())
        return learnedMidiText (*learned);
    return reportText (status.news());
}
} // namespace ui
