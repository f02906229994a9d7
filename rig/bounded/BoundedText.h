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

/** Bytes JUCE's XML reader may copy to build one attribute value: it appends each entity and each run of text
    between them to a string that grows by just what is appended, copying all before it each time, so a value of
    200,000 entities took ten seconds. Counted by the bytes of the file read up to each piece, this is several times
    what the largest value the program writes costs (a full MIDI map, about a gigabyte by that count). */
constexpr juce::int64 maxValueCopyBytes = juce::int64 (1) << 32;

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
    /** The text is the file's bytes as they stand, UTF-8 (a byte-order mark aside): a reader of the same file's
        bytes, as JUCE's XML reader of a file is, sees the same text. Otherwise it was decoded as
        `juce::File::loadFileAsString` decodes other bytes. */
    bool sameAsBytes = true;

    explicit operator bool() const { return refusal == Refusal::none; }
};

/**
    Reads the whole text of a regular file of at most `maxBytes`, decoded as `juce::File::loadFileAsString`
    does. The file is opened without waiting and checked on the open descriptor, so neither a FIFO put in its
    place nor one swapped in between a check and the open can hold the caller. Any thread.
*/
Text readText (const juce::File& file, juce::int64 maxBytes = maxTextBytes);

/** Whether the text is standard JSON whose arrays and objects nest at most `maxDepth` deep and whose objects hold
    at most `maxKeys` keys each; checked in one pass as nlohmann-json's parser reads it, without recursion, before
    JUCE's recursive parser sees the text. Text that is not standard JSON is refused. */
bool jsonWithinLimits (juce::StringRef json, int maxDepth = maxNesting, int maxKeys = maxObjectKeys);
/** Whether JUCE's XML reader reads the text safely and soon: its elements nest at most `maxDepth` deep as that
    reader goes through it, and no attribute value costs it more than `maxValueCopyBytes`. False also for what it
    cannot read safely at any depth: text that is not UTF-8, a document type, an unknown entity in text that
    starts with "<", and text after a processing instruction inside an element (it goes round for ever there). */
bool xmlWithinLimits (juce::StringRef xml, int maxDepth = maxNesting);

/** JSON text parsed as `juce::JSON::parse` does; void when `jsonWithinLimits` refuses it. */
juce::var parseJson (const juce::String& json);
/** XML text parsed as `juce::parseXML` does; null when `xmlWithinLimits` refuses it. */
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& xml);
} // namespace rig::bounded
