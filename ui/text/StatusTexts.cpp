#include "ui/text/StatusTexts.h"

#include "ui/text/MidiTexts.h"
#include "ui/text/Translation.h"

namespace ui
{
namespace
{
juce::String lineText (const rig::Report::Line& line)
{
    juce::StringArray said;
    for (const auto& key : line.keys)
        said.add (tr (key));
    if (line.detail.isNotEmpty())
        said.add (line.detail);
    return said.joinIntoString (" ");
}
} // namespace

juce::String reportText (const rig::Report& report)
{
    juce::StringArray lines;
    for (const auto& line : report.lines())
        lines.add (lineText (line));
    return lines.joinIntoString ("\n");
}

juce::String statusText (const tv::StatusLine& status)
{
    if (const auto& learned = status.learned())
        return learnedMidiText (*learned);
    return reportText (status.news());
}
} // namespace ui
