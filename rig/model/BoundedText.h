#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace rig::bounded
{
/** Larger than any preset, block preset, settings file or plug-in list the program writes, by far. */
constexpr juce::int64 maxTextBytes = 16 * 1024 * 1024;
/** Deeper than anything the program writes (a preset nests about six levels), and shallow enough that JUCE's
    recursive JSON and XML parsers stay far from the end of the message thread's stack. */
constexpr int maxNesting = 256;
/** More keys in one JSON object than any the program writes (a block's values, the capture kinds the player
    chose): JUCE's objects look each new key up among all before it, so reading 200,000 keys took most of a minute. */
constexpr int maxObjectKeys = 4096;

/** Why a file's text was not taken. */
enum class Refusal
{
    none,
    missing,
    notAFile, // a folder, a FIFO, a device or a socket: opening or reading one may wait for ever
    tooLarge,
    unreadable,
    tooDeep
};

/** A file's whole text, or the reason it was refused. */
struct Text
{
    juce::String text;
    Refusal refusal = Refusal::none;

    explicit operator bool() const { return refusal == Refusal::none; }
};

/**
    Reads the whole text of a regular file of at most `maxBytes`, decoded as `juce::File::loadFileAsString`
    does. The file is opened without waiting and checked on the open descriptor, so neither a FIFO put in its
    place nor one swapped in between a check and the open can hold the caller. Any thread.
*/
Text readText (const juce::File& file, juce::int64 maxBytes = maxTextBytes);

/** Whether the file is a regular file, through links: not a folder, FIFO, device or socket, which a reader may
    wait on for ever. For readers that open the file themselves; `readText` checks on its own descriptor. */
bool isRegularFile (const juce::File& file);

/** Whether the JSON text nests its arrays and objects at most `maxDepth` deep; checked in one pass without
    recursion (strings and their escapes skipped), before a recursive parser sees the text. */
bool jsonNestingWithin (juce::StringRef json, int maxDepth = maxNesting);
/** The same for the elements of an XML text (comments, CDATA, declarations and quoted attributes skipped). */
bool xmlNestingWithin (juce::StringRef xml, int maxDepth = maxNesting);

/** Whether no object of the JSON text holds more than `maxKeys` keys; checked in one pass, as the nesting is. */
bool jsonObjectsWithin (juce::StringRef json, int maxKeys = maxObjectKeys);

/** JSON text parsed as `juce::JSON::parse` does; void when it nests deeper than `maxNesting` or an object holds
    more than `maxObjectKeys` keys. */
juce::var parseJson (const juce::String& json);
/** XML text parsed as `juce::parseXML` does; null when it nests deeper than `maxNesting`. */
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& xml);
} // namespace rig::bounded
