#include "rig/bounded/BoundedText.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

using rig::bounded::Refusal;

namespace
{
juce::String repeated (const char* piece, int times) { return juce::String::repeatedString (piece, times); }

/** An element whose attribute holds `text` as JUCE writes it, its quotes as entities. */
juce::String elementWithValue (const juce::String& text)
{
    juce::XmlElement value ("VALUE");
    value.setAttribute ("val", text);
    return value.toString (juce::XmlElement::TextFormat().withoutHeader());
}

/** A JSON array or XML element nested `levels` deep, as a hostile file would hold it. */
juce::String deepJson (int levels) { return repeated ("[", levels) + repeated ("]", levels); }
juce::String deepXml (int levels) { return repeated ("<a>", levels) + repeated ("</a>", levels); }
} // namespace

TEST (BoundedText, ReadsRegularFilesAndRefusesWhatCouldHoldOrFloodTheReader)
{
    testcat::TempFolder temp ("bounded");
    const auto text = temp.folder.getChildFile ("preset.json");
    text.replaceWithText ("{\"name\": \"Clean\"}");
    const auto bom = temp.folder.getChildFile ("bom.json");
    bom.replaceWithText ("{\"name\": \"Caf\xc3\xa9\"}", false, true); // with a UTF-8 byte-order mark
    const auto large = temp.folder.getChildFile ("large.json");
    large.replaceWithText (repeated ("x", 2000));
    const auto fifo = temp.folder.getChildFile ("fifo.json");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        const char* name;
        juce::File file;
        Refusal expected;
    } cases[] = {
        { "regular file", text, Refusal::none },
        { "byte-order mark", bom, Refusal::none },
        { "missing", temp.folder.getChildFile ("missing.json"), Refusal::missing },
        { "inside a missing folder", temp.folder.getChildFile ("none/missing.json"), Refusal::missing },
        { "folder", temp.folder, Refusal::notAFile },
        { "FIFO with no writer", fifo, Refusal::notAFile },
        { "device", juce::File ("/dev/zero"), Refusal::notAFile },
        { "over the limit", large, Refusal::tooLarge },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto read = rig::bounded::readText (c.file, 1000);
        EXPECT_EQ (read.refusal, c.expected);
        if (c.expected == Refusal::none)
            EXPECT_EQ (read.text, c.file.loadFileAsString());
        else
            EXPECT_TRUE (read.text.isEmpty());
    }
}

TEST (BoundedText, NestingChecksCountOnlyStructure)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool json; // else XML
        int maxDepth;
        bool within;
    } cases[] = {
        { "preset-like JSON", "{\"paths\": [[{\"params\": {\"mix\": 0.5}}]]}", true, 5, true },
        { "one level too deep", "{\"paths\": [[{\"params\": {\"mix\": [1]}}]]}", true, 5, false },
        { "brackets inside strings", "[\"[[[[[[\", \"{{{{{\\\"[[[[\"]", true, 1, true },
        { "escaped backslash ends the string", "[\"\\\\\", [[1]]]", true, 2, false },
        { "100,000 levels of JSON", deepJson (100000), true, rig::bounded::maxNesting, false },
        // Bounds are vouched for only where the parser read the whole text.
        { "a value in single quotes", "{\"a\": ['b']}", true, 5, false },
        { "an unclosed array", "[[1]", true, 5, false },
        { "plug-in list", "<?xml version=\"1.0\"?><KNOWNPLUGINS><PLUGIN name=\"a/b > c\"/><PLUGIN name=\"d\"/>"
                          "</KNOWNPLUGINS>", false, 1, true },
        { "comments, CDATA and processing instructions", "<a><!-- <b><c> --><?pi <d>?><![CDATA[<d><e>]]><f/></a>", false, 1, true },
        { "closing and opening siblings", repeated ("<a></a>", 1000), false, 1, true },
        { "one element too deep", "<a><b><c/></b></a>", false, 1, false },
        { "100,000 levels of XML", deepXml (100000), false, rig::bounded::maxNesting, false },
        // Where JUCE's reader sees markup, text or a quoted value decides how deep it goes.
        { "a stray quote in a tag hides nothing", "<r><a x\"><b><c></c></b></a></r>", false, 2, false },
        { "a quote in a closing tag hides nothing", "<r><a></a\"><b><c></c></b></r>", false, 2, false },
        { "character references that take in closing tags", "<r><a>&#1</a>;<b>&#1</b>;</r>", false, 2, false },
        { "a header and a closing tag as JUCE ends them", "<?xml version=\"1.0\"?><r><a></a x=\"\"><b/></r>", false, 2, true },
        // Read safely at no depth: JUCE steps past the end of the text, expands a document type's entities
        // without limit (from any file it names), reads an unknown entity starting with "<" as elements, and
        // goes round for ever at a processing instruction before text.
        { "not UTF-8", juce::String::fromUTF8 ("<r>caf\xe9</r>"), false, rig::bounded::maxNesting, false },
        { "a document type", "<!DOCTYPE r SYSTEM \"/dev/zero\"><r>&e;</r>", false, rig::bounded::maxNesting, false },
        { "an unknown entity read as elements", "<r>&<a><b></b></a>;</r>", false, rig::bounded::maxNesting, false },
        { "a value as long as a full MIDI map", elementWithValue ("[" + repeated ("{\"action\": 0, \"index\": 0, \"kind\": 0, "
                                                                               "\"channel\": 0, \"number\": 20, \"latch\": false}, ", 1024) + "]"),
          false, 1, true },
        { "a value of 200,000 entities", elementWithValue (repeated ("<a>", 100000)), false, 1, false },
        { "text after a processing instruction", "<r><a/><?pi?> text</r>", false, rig::bounded::maxNesting, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.json ? rig::bounded::jsonWithinLimits (c.text, c.maxDepth)
                          : rig::bounded::xmlWithinLimits (c.text, c.maxDepth),
                   c.within);
    }
}

/** An object of `keys` keys "k0" upwards. */
juce::String wideObject (int keys)
{
    std::string text = "{";
    for (int i = 0; i < keys; ++i)
        text += (i > 0 ? ", \"k" : "\"k") + std::to_string (i) + "\": 0";
    return text + "}";
}

TEST (BoundedText, KeyCountsCountTheKeysOfEachObjectAlone)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool within;
    } cases[] = {
        { "at the limit", wideObject (3), true },
        { "one key over", wideObject (4), false },
        { "colons inside strings", "{\"a:b\": \"c:d:e\", \"f\": \"\\\":\"}", true },
        { "nested objects count apart", "{\"a\": {\"b\": 1, \"c\": 2, \"d\": 3}, \"e\": {\"f\": 1}, \"g\": 0}", true },
        { "arrays hold no keys", "[" + repeated ("1, ", 100) + "1]", true },
        { "an object inside an array", "[{\"a\": 1, \"b\": 2, \"c\": 3, \"d\": 4}]", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (rig::bounded::jsonWithinLimits (c.text, rig::bounded::maxNesting, 3), c.within);
    }
}

TEST (BoundedText, ParsersRefuseDeepTextAndParseTheRestAsBefore)
{
    // Without the check, JUCE's recursive parsers run off the end of the stack on these.
    EXPECT_TRUE (rig::bounded::parseJson (deepJson (100000)).isVoid());
    // JUCE's objects look every new key up among those before: 200,000 keys took most of a minute.
    EXPECT_TRUE (rig::bounded::parseJson (wideObject (200000)).isVoid());
    EXPECT_EQ (rig::bounded::parseJson (wideObject (rig::bounded::maxObjectKeys)).getDynamicObject()->getProperties().size(),
               rig::bounded::maxObjectKeys);
    EXPECT_EQ (rig::bounded::parseXml (deepXml (100000)), nullptr);

    const juce::String json = "{\"name\": \"Clean\", \"paths\": [[1, 2], [3]]}";
    EXPECT_EQ (juce::JSON::toString (rig::bounded::parseJson (json)), juce::JSON::toString (juce::JSON::parse (json)));
    const auto xml = rig::bounded::parseXml ("<LIST><PLUGIN name=\"Gain\"/></LIST>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("PLUGIN")->getStringAttribute ("name"), "Gain");
}
