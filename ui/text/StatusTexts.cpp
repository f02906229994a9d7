/*
 * Words a learned binding from its data and passes other news to the report, which calls back into
 * `tr` for its keys.
 */
#include "ui/text/StatusTexts.h"

#include "ui/text/MidiTexts.h"
#include "ui/text/Translation.h"

namespace ui
{
juce::String reportText (const rig::Report& report)
{
    return report.said ([] (const juce::String& key) { return tr (key); });
}

juce::String statusText (const tv::StatusLine& status)
{
    if (const auto& learned = status.learned())
        return learnedMidiText (*learned);
    return reportText (status.news());
}
} // namespace ui
