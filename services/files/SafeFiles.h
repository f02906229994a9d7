#pragma once

#include <juce_core/juce_core.h>

namespace services
{
/**
    Writes a text file the player keeps (presets, block presets): UTF-8 without byte-order mark, CR LF line
    ends. The text goes to a hidden file beside the target, is checked on disk and only then renamed over
    the target, so a full disk or a failed write leaves the old file whole. Returns whether it succeeded.
*/
bool writeTextFile (const juce::File& target, const juce::String& text);

/** Most characters of a stem made from a typed name, as many as a preset's name holds. */
constexpr int maxFileStemLength = 128;

/**
    A name typed by the player made into a file name that stays inside its folder: trimmed, without the
    characters file names cannot hold (path separators among them), without control characters and the
    invisible ones that turn text around (a name must read as it is stored), and without leading dots, so it can
    be neither a parent reference nor a hidden file. At most `maxFileStemLength` characters, and short enough in
    bytes for the file and `writeTextFile`'s temporary beside it. Empty when nothing usable is left.
*/
juce::String legalFileStem (const juce::String& name);

/** The file's text parsed as JSON; void when it cannot be read or parsed, when it is not a regular file (a FIFO
    is never waited on) or when it is larger or nests deeper than any file the program writes. */
juce::var readJsonFile (const juce::File& file);

/** Whether two paths name the same file as the file system compares names: where case matters (Linux),
    "Lead.json" and "lead.json" are two presets. */
inline bool isSameFile (const juce::File& a, const juce::File& b)
{
    return a == b;
}
} // namespace services
