// The XML check of the bounded readers (BoundedText.h): a walk through the text that follows, step by step, the
// reader of JUCE 7.0.5 (juce_XmlDocument.cpp) that `juce::parseXML` runs. It is only as true as that following:
// when JUCE changes, read its reader again and make this walk take the same steps.
#include "rig/bounded/BoundedText.h"

#include <cstring>
#include <limits>

namespace rig::bounded
{
namespace
{
/** A character of an element's or attribute's name, as JUCE's XML reader takes one. */
bool isNameCharacter (juce::juce_wchar c)
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == ':' || c == '.';
    return c >= 160 && juce::CharacterFunctions::isLetterOrDigit (c);
}

/**
    Goes through an XML text step by step as `juce::parseXML` reads it, counting how deep its elements nest
    where that reader recurses once per level. Only the same steps tell where it sees a tag, a quoted value, an
    entity or text: a check that guessed otherwise (a stray quote in a tag hiding what follows, "&#1" taking a
    closing tag into a character reference) let through text that nested thousands deep. Refused outright: text
    that is not UTF-8, where JUCE's reader can step past the end of the text; a document type, whose entities
    JUCE expands without limit and may read from any file it names; an unknown entity in text that starts
    with "<", which JUCE reads as elements; a processing instruction followed by text inside an element,
    where JUCE's reader never ends; and an attribute value whose reading would copy more than
    `maxValueCopyBytes`.
*/
class XmlDepthWalk
{
public:
    XmlDepthWalk (juce::StringRef text, int limit) : p (text.text), maxDepth (limit) {}

    bool staysWithin()
    {
        if (! juce::CharPointer_UTF8::isValidString (p.getAddress(), std::numeric_limits<int>::max()))
            return false;
        if (p.isEmpty())
            return true;
        skipSpace(); // the "<?xml ...?>" header with it
        if (startsWith ("<!DOCTYPE"))
            return false;
        if (readTag() != Tag::opened)
            return ! refused;
        if (maxDepth < 1)
            return false;
        for (int depth = 1; depth > 0 && ! refused;)
        {
            const auto before = p;
            skipSpace();
            if (outOfData)
                return true; // every element still open ends here
            if (*p != '<')
            {
                // Text is read again from before the space, where JUCE's reader stops at a processing
                // instruction that its skipping of space had passed over: it goes round for ever there.
                const auto after = p;
                p = before;
                readText();
                if (p.getAddress() < after.getAddress())
                    return false;
            }
            else if (p[1] == '/')
            {
                const auto end = p.indexOf ((juce::juce_wchar) '>');
                if (end < 0)
                    return true; // every element still open stops at this same closing tag
                p += end + 1;
                --depth;
            }
            else if (p[1] == '!' && juce::CharacterFunctions::compareUpTo (p + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
            {
                p += 9;
                while (! p.isEmpty() && ! startsWith ("]]>"))
                    ++p;
                if (p.isEmpty())
                    outOfData = true;
                else
                    p += 3;
            }
            else if (const auto tag = readTag(); tag == Tag::none)
            {
                --depth; // JUCE ends the enclosing element at a '<' that starts no name
            }
            else if (tag == Tag::opened && ++depth > maxDepth)
            {
                return false;
            }
        }
        return ! refused;
    }

private:
    enum class Tag
    {
        none,   // no element starts here
        closed, // an element with no children: "/>", or a tag JUCE gives up on
        opened  // an element whose children follow
    };

    bool startsWith (const char* text) const
    {
        return p.compareUpTo (juce::CharPointer_ASCII (text), (int) std::strlen (text)) == 0;
    }

    /** Steps `skipped` characters, then past the next `end`; at the end of the text when there is none. */
    void skipPast (int skipped, const char* end)
    {
        p += skipped;
        const auto found = p.indexOf (juce::CharPointer_ASCII (end));
        if (found < 0)
            outOfData = true;
        else
            p += found + (int) std::strlen (end);
    }

    juce::String::CharPointerType endOfName() const
    {
        auto end = p;
        while (isNameCharacter (*end))
            ++end;
        return end;
    }

    juce::juce_wchar nextCharacter()
    {
        const auto c = p.getAndAdvance();
        if (c == 0)
        {
            outOfData = true;
            --p;
        }
        return c;
    }

    // White space, comments and processing instructions, which JUCE skips between tags and inside them alike.
    void skipSpace()
    {
        for (;;)
        {
            p.incrementToEndOfWhitespace();
            if (p.isEmpty())
            {
                outOfData = true;
                return;
            }
            if (startsWith ("<!--"))
                skipPast (4, "-->");
            else if (startsWith ("<?"))
                skipPast (2, "?>");
            else
                return;
            if (outOfData)
                return;
        }
    }

    Tag readTag()
    {
        skipSpace();
        if (outOfData || *p != '<')
            return Tag::none;
        ++p;
        auto end = endOfName();
        if (end == p)
        {
            skipSpace();
            end = endOfName();
            if (end == p)
                return Tag::none;
        }
        p = end;
        for (;;)
        {
            skipSpace();
            const auto c = *p;
            if (c == '/' && p[1] == '>')
            {
                p += 2;
                return Tag::closed;
            }
            if (c == '>')
            {
                ++p;
                return Tag::opened;
            }
            if (! isNameCharacter (c))
                return Tag::closed;
            p = endOfName();
            skipSpace();
            if (nextCharacter() != '=')
                return Tag::closed;
            skipSpace();
            if (*p != '"' && *p != '\'')
                return Tag::closed;
            readQuoted();
        }
    }

    // JUCE appends each entity and each run of text between them to the value, which grows by just what is
    // appended and so is copied whole each time: the copies are counted, by the bytes of the text read so far.
    void readQuoted()
    {
        const auto quote = nextCharacter();
        const auto* const start = p.getAddress();
        juce::int64 copied = 0;
        const auto appended = [&] {
            copied += p.getAddress() - start;
            if (copied > maxValueCopyBytes)
                refused = true;
        };
        while (! outOfData && ! refused)
        {
            const auto c = nextCharacter();
            if (c == quote)
                return;
            --p;
            if (c == '&')
            {
                readEntity (false);
                appended();
                continue;
            }
            for (;; ++p)
            {
                if (*p == quote)
                {
                    appended();
                    ++p;
                    return;
                }
                if (*p == '&')
                    break;
                if (*p == 0)
                {
                    outOfData = true;
                    break;
                }
            }
            appended();
        }
    }

    // Text between tags, up to the next '<' that is not a comment.
    void readText()
    {
        while (! refused)
        {
            if (*p == '<')
            {
                if (! startsWith ("<!--"))
                    return;
                skipPast (4, "-->");
                if (outOfData)
                    return;
            }
            else if (*p == 0)
            {
                outOfData = true;
                return;
            }
            else if (*p == '&')
            {
                readEntity (true);
            }
            else
            {
                while (*p != '<' && *p != '&' && *p != 0)
                    ++p;
            }
        }
    }

    void readEntity (bool inText)
    {
        ++p;
        for (const char* known : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (known), (int) std::strlen (known)) == 0)
            {
                p += (int) std::strlen (known);
                return;
            }
        if (*p == '#')
        {
            ++p;
            if (*p == 'x' || *p == 'X')
            {
                ++p;
                for (int digits = 0; *p != ';'; ++p)
                    if (juce::CharacterFunctions::getHexDigitValue (*p) < 0 || ++digits > 8)
                        break;
                if (p.isEmpty())
                    refused = true; // JUCE steps over the end of the text here
                else
                    ++p;
            }
            else if (*p >= '0' && *p <= '9')
            {
                for (int digits = 0;; ++p)
                {
                    if (p.isEmpty())
                        return;
                    if (*p == ';' || ++digits > 12)
                        break;
                }
                ++p;
            }
            return;
        }
        const auto end = p.indexOf ((juce::juce_wchar) ';');
        if (end < 0)
        {
            outOfData = true;
            return;
        }
        if (inText && *p == '<' && end > 1)
            refused = true;
        p += end + 1;
    }

    juce::String::CharPointerType p;
    const int maxDepth;
    bool outOfData = false; // JUCE's reader met the end of the text: it opens nothing more
    bool refused = false;
};
} // namespace


bool xmlWithinLimits (juce::StringRef xml, int maxDepth)
{
    return XmlDepthWalk (xml, maxDepth).staysWithin();
}
} // namespace rig::bounded
