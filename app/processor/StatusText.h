#pragma once

#include "rig/model/Report.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tv
{
/**
    One piece of news for the status line, as data: lines, each a key of the translation table (the Portuguese
    text, e.g. "Preset salvo:") and the detail that follows it as it is (a file name, a path, names the player
    chose). The view translates the key where the news is shown and puts the detail after it, so a name that
    happens to read like a message is never translated and nothing takes a finished sentence apart.

    A block file's load report comes as the rig's `Report`, its lines taken over as they are. Texts the rig
    still makes whole (a preset's warnings, the data folder's notes) travel as parts of their own, marked as
    made elsewhere: only those are translated by their shapes. A value; any thread.
*/
class StatusText
{
public:
    /** Keys of the translation table and their detail, as a line of the rig's reports; when `madeElsewhere`,
        the one key is a whole text of one or more lines. */
    struct Part : rig::Report::Line
    {
        bool madeElsewhere = false;
    };

    /** No news: the status line is blank. */
    StatusText() = default;

    /** One line: `key` in the current language, then `detail` as it is. */
    static StatusText of (const juce::String& key, const juce::String& detail = {})
    {
        StatusText text;
        text.parts.push_back ({ { juce::StringArray (key), detail }, false });
        return text;
    }

    /** What the rig reported, line by line; an empty report is no news. */
    static StatusText of (const rig::Report& report)
    {
        StatusText text;
        for (const auto& line : report.lines())
            text.parts.push_back ({ line, false });
        return text;
    }

    /** A text made whole elsewhere, kept as it came; an empty text is no news. */
    static StatusText madeElsewhere (const juce::String& text)
    {
        StatusText news;
        if (text.isNotEmpty())
            news.parts.push_back ({ { juce::StringArray (text), {} }, true });
        return news;
    }

    /** This news with the lines of `more` below it. */
    StatusText followedBy (const StatusText& more) const
    {
        auto joined = *this;
        joined.parts.insert (joined.parts.end(), more.parts.begin(), more.parts.end());
        return joined;
    }

    bool isEmpty() const { return parts.empty(); }
    const std::vector<Part>& lines() const { return parts; }

    /** The whole news in Portuguese, the parts one a line: what the source texts say before translation. */
    juce::String portuguese() const
    {
        juce::StringArray shown;
        for (const auto& part : parts)
            shown.add (part.portuguese());
        return shown.joinIntoString ("\n");
    }

private:
    std::vector<Part> parts;
};
} // namespace tv
