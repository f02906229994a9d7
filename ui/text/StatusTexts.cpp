#include "ui/text/StatusTexts.h"

#include "ui/text/MidiTexts.h"
#include "ui/text/Translation.h"

namespace ui
{
juce::String statusText (const tv::StatusText& news)
{
    juce::StringArray lines;
    for (const auto& part : news.lines())
    {
        if (part.madeElsewhere)
            lines.add (trAuto (part.key));
        else
            lines.add (part.detail.isEmpty() ? tr (part.key) : tr (part.key) + " " + part.detail);
    }
    return lines.joinIntoString ("\n");
}

juce::String statusText (const tv::StatusLine& status)
{
    if (const auto& learned = status.learned())
        return learnedMidiText (*learned);
    return statusText (status.news());
}
} // namespace ui
