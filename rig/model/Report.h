#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace rig
{
/**
    What the program tells the player (a block file's load, a preset's warnings, the data folder's notes), as
    data rather than a sentence: lines, each one or more keys of the translation table (the Portuguese texts,
    e.g. "Nao foi possivel carregar a captura:" and then why) and the detail that follows them as it is (a file
    name, a path, the engine's English message). A view translates the keys where it shows the report and puts
    the detail after them, so a file name that happens to read like a message is never translated. An empty
    report means all went well, or no news. A value; any thread.
*/
class Report
{
public:
    struct Line
    {
        /** Keys of the translation table, said one after the other. */
        juce::StringArray keys;
        /** Shown as it is, after the keys and a space; empty for keys alone. */
        juce::String detail;

        /** The line with each key as `say` gives it, then the detail as it is. */
        template <typename Say>
        juce::String said (Say&& say) const
        {
            juce::StringArray words;
            for (const auto& key : keys)
                words.add (say (key));
            if (detail.isNotEmpty())
                words.add (detail);
            return words.joinIntoString (" ");
        }

        /** The line in Portuguese: the keys, then the detail. */
        juce::String portuguese() const
        {
            return said ([] (const juce::String& key) { return key; });
        }

        bool operator== (const Line& other) const { return keys == other.keys && detail == other.detail; }
    };

    /** Nothing to tell: the load went well. */
    Report() = default;

    /** One line: `key`, then `detail` as it is. A space ending the key (the texts a detail follows keep one)
        is no part of the table's key. */
    static Report of (const juce::String& key, const juce::String& detail = {})
    {
        Report report;
        report.shown.push_back ({ juce::StringArray (key.trimEnd()), detail });
        return report;
    }

    /** A text the table has no row for, shown as it is on a line of its own: a sentence with a path inside
        it, such as the notes on copying an earlier data folder. An empty text is nothing to tell. */
    static Report asItIs (const juce::String& text)
    {
        Report report;
        if (text.isNotEmpty())
            report.shown.push_back ({ {}, text });
        return report;
    }

    /** The same report with `key` said first on its first line (a line of its own in an empty report): the kind
        of failure before what caused it. */
    Report after (const juce::String& key) const
    {
        if (shown.empty())
            return of (key);
        auto led = *this;
        led.shown.front().keys.insert (0, key.trimEnd());
        return led;
    }

    /** This report with the lines of `more` below it. */
    Report followedBy (const Report& more) const
    {
        auto joined = *this;
        joined.shown.insert (joined.shown.end(), more.shown.begin(), more.shown.end());
        return joined;
    }

    bool isEmpty() const { return shown.empty(); }
    const std::vector<Line>& lines() const { return shown; }

    /** The whole report in Portuguese, one line a line: what the source texts say before translation. */
    juce::String portuguese() const
    {
        juce::StringArray text;
        for (const auto& line : shown)
            text.add (line.portuguese());
        return text.joinIntoString ("\n");
    }

    bool operator== (const Report& other) const { return shown == other.shown; }
    bool operator!= (const Report& other) const { return ! (*this == other); }

private:
    std::vector<Line> shown;
};
} // namespace rig
