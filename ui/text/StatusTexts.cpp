#include "ui/text/StatusTexts.h"

#include "ui/text/MidiTexts.h"
#include "ui/text/Translation.h"

namespace ui
{
juce::String statusText (const tv::StatusLine& status)
{
    if (const auto& learned = status.learned())
        return learnedMidiText (*learned);
    return trAuto (status.text());
}
} // namespace ui
