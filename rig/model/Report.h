#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace rig
{
/**
    What the program tells the player (a block file's load, a preset's warnings, the data folder's notes), as
    data rather than a sentence: lines, each one or more keys of the translation table (the Portuguese texts,
    e.g. "Nao foi possivel carregar a captura:" and then why) and the detail that follows them as it is (a file
    name, a path, the engine's English message). A key that is a whole sentence with a path inside it marks
    where the path stands (%1) and carries it as a report of its own. A view translates the keys where it shows
    the report and puts the details in, so a file name that happens to read like a message is never
    translated. An empty report means all went well, or no news. A value; any thread.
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
        /** What stands where a key says %1 to %9, in order: a sentence keeps its words in the order of its
            language while a path or a cause sits inside it. Each is said as a report of its own would be. */
        std::vector<Report> fills;

        /** The line with each key as `say` gives it and its marks filled, then the detail as it is. */
        template <typename Say>
        juce::String said (Say&& say) const
        {
            juce::StringArray words;
            for (const auto& key : keys)
                words.add (filledIn (say (key), say));
            if (detail.isNotEmpty())
                words.add (detail);
            return words.joinIntoString (" ");
        }

        /** The line in Portuguese: the keys with their marks filled, then the detail. */
        juce::String portuguese() const
        {
            return said ([] (const juce::String& key) { return key; });
        }

        bool operator== (const Line& other) const
        {
            return keys == other.keys && detail == other.detail && fills == other.fills;
        }

    private:
        /** `text` with each mark of a fill replaced by that fill, in one pass: a path that itself reads like
            a mark stays as it is. A % followed by anything else is the text's own. */
        template <typename Say>
        juce::String filledIn (const juce::String& text, Say& say) const
        {
            if (fills.empty())
                return text;
            juce::String result;
            for (auto p = text.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();
                const auto mark = (int) *p - '0';
                if (c == '%' && mark >= 1 && mark <= (int) fills.size())
                {
                    result += fills[(size_t) mark - 1].said (say);
                    ++p;
                }
                else
                {
                    result += c;
                }
            }
            return result;
        }
    };

    /** Nothing to tell: the load went well. */
    Report() = default;

    /** One line: `key`, then `detail` as it is. A space ending the key (the texts a detail follows keep one)
        is no part of the table's key. */
    static Report of (const juce::String& key, const juce::String& detail = {})
    {
        Report report;
        report.shown.push_back ({ juce::StringArray (key.trimEnd()), detail, {} });
        return report;
    }

    /** One line: `key`, a sentence whose marks %1 to %9 stand for the reports of `fills` in order (a folder's
        path, the cause of a failure), each said where its mark stands. */
    static Report filled (const juce::String& key, std::vector<Report> fills)
    {
        Report report;
        report.shown.push_back ({ juce::StringArray (key), {}, std::move (fills) });
        return report;
    }

    /** A text the table has no row for, shown as it is on a line of its own: a path, a number. An empty text
        is nothing to tell. */
    static Report asItIs (const juce::String& text)
    {
        Report report;
        if (text.isNotEmpty())
            report.shown.push_back ({ {}, text, {} });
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

    /** The whole report, one line a line, each said as `Line::said` says it with `say`. */
    template <typename Say>
    juce::String said (Say&& say) const
    {
        juce::StringArray text;
        for (const auto& line : shown)
            text.add (line.said (say));
        return text.joinIntoString ("\n");
    }

    /** The whole report in Portuguese, one line a line: what the source texts say before translation. */
    juce::String portuguese() const
    {
        return said ([] (const juce::String& key) { return key; });
    }

    bool operator== (const Report& other) const { return shown == other.shown; }
    bool operator!= (const Report& other) const { return ! (*this == other); }

private:
    std::vector<Line> shown;
};
} // namespace rig
