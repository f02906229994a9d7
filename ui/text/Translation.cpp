#include "ui/text/Translation.h"

#include "ui/text/Language.h"
#include "ui/text/TranslationTable.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace ui
{
namespace
{
/** The table's keys, found by one hash probe on a text's UTF-8 bytes. Built once, on the first translation. */
struct Tables
{
    Tables()
    {
        for (const auto rows : { translationTable(), laterTranslations() })
            for (const auto& row : rows)
            {
                const std::string_view key (row.key);
                rowOfKey.emplace (key, &row); // a key already present keeps its first row
                longestKey = std::max (longestKey, key.size());
            }
    }

    std::unordered_map<std::string_view, const TranslationRow*> rowOfKey;
    std::size_t longestKey = 0;
};

const Tables& tables()
{
    static const Tables index;
    return index;
}

const TranslationRow* rowOf (std::string_view text)
{
    const auto& index = tables();
    if (text.size() > index.longestKey)
        return nullptr;
    const auto found = index.rowOfKey.find (text);
    return found != index.rowOfKey.end() ? found->second : nullptr;
}

const char* textOf (const TranslationRow& row)
{
    switch (currentLanguage())
    {
        case Language::english: return row.english;
        case Language::spanish: return row.spanish;
        case Language::portuguese: break;
    }
    return row.portuguese;
}

std::string_view bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

bool allDigits (std::string_view text)
{
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

/**
    Appends the translation of one line (it holds no line feed). Stored names come from shared preset files,
    so a line may end in a long run of numbered suffixes; they are peeled off here one after another rather than
    by a call per suffix. Only a whole key is translated: a name that reads like a message stays the player's own.
*/
void appendLine (std::string& out, std::string_view line)
{
    std::size_t end = line.size();
    for (;;)
    {
        const auto rest = line.substr (0, end);
        if (const auto* row = rowOf (rest))
        {
            out += textOf (*row);
            break;
        }
        const auto plus = rest.rfind (" +");
        if (plus == std::string_view::npos || plus == 0 || plus + 2 >= rest.size() || ! allDigits (rest.substr (plus + 2)))
        {
            out += rest;
            break;
        }
        end = plus;
    }
    out += line.substr (end);
}
} // namespace

juce::String tr (const juce::String& text)
{
    const auto* row = rowOf (bytesOf (text));
    return row != nullptr ? juce::String::fromUTF8 (textOf (*row)) : text;
}

juce::String trAuto (const juce::String& text)
{
    const auto whole = bytesOf (text);
    // No key holds a line feed, so a key found first is what the line rule would have given.
    if (const auto* row = rowOf (whole))
        return juce::String::fromUTF8 (textOf (*row));

    std::string out;
    out.reserve (whole.size());
    if (whole.find ('\n') == std::string_view::npos)
    {
        appendLine (out, whole);
    }
    else
    {
        // A line ends at a line feed, a carriage return and line feed, or a carriage return alone.
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < whole.size(); ++i)
        {
            if (whole[i] != '\n' && whole[i] != '\r')
                continue;
            appendLine (out, whole.substr (lineStart, i - lineStart));
            out += '\n';
            if (whole[i] == '\r' && i + 1 < whole.size() && whole[i + 1] == '\n')
                ++i;
            lineStart = i + 1;
        }
        appendLine (out, whole.substr (lineStart));
    }
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

juce::String upper (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        // What toupper does in the C locale, plus the Latin-1 capitals; toupper itself is undefined past 255.
        if ((c >= 'a' && c <= 'z') || (c >= 0xe0 && c <= 0xfe && c != 0xf7))
            c -= 0x20;
        result += c;
    }
    return result;
}
const juce::String& separatorDot()
{
    static const juce::String text = juce::String::fromUTF8 (" \xc2\xb7 ");
    return text;
}
} // namespace ui
