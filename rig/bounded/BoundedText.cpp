#include "rig/bounded/BoundedText.h"

#include "rig/decoding/RegularFileStream.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace rig::bounded
{
Text readText (const juce::File& file, juce::int64 maxBytes)
{
    decoding::RegularFileStream in (file);
    switch (in.opened())
    {
        case decoding::RegularFileStream::Opened::ok: break;
        case decoding::RegularFileStream::Opened::missing: return { {}, Refusal::missing };
        case decoding::RegularFileStream::Opened::notAFile: return { {}, Refusal::notAFile };
        case decoding::RegularFileStream::Opened::unreadable: return { {}, Refusal::unreadable };
    }
    if (in.getTotalLength() > maxBytes)
        return { {}, Refusal::tooLarge };

    // The length is the descriptor's at the open: a file that grows meanwhile is read no further.
    juce::MemoryBlock bytes ((size_t) in.getTotalLength() + 1);
    const int filled = in.read (bytes.getData(), (int) in.getTotalLength());
    juce::MemoryInputStream stream (bytes.getData(), (size_t) filled, false);
    return { stream.readEntireStreamAsString(), Refusal::none,
             juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), filled) };
}

namespace
{
/**
    Follows nlohmann-json's reading of a JSON text as it parses, counting how deep its arrays and objects nest
    and how many keys each open object holds, and stops the parse at the first container or key past a bound.
    The parser keeps its own state on the heap, so a text of any depth is read without recursion.
*/
class StructureBounds final : public nlohmann::json::json_sax_t
{
public:
    StructureBounds (int deepest, int mostKeys) : maxDepth (deepest), maxKeys (mostKeys)
    {
        openObjectKeys.reserve ((size_t) juce::jlimit (0, maxNesting, deepest));
    }

    bool null() override { return true; }
    bool boolean (bool) override { return true; }
    bool number_integer (number_integer_t) override { return true; }
    bool number_unsigned (number_unsigned_t) override { return true; }
    bool number_float (number_float_t, const string_t&) override { return true; }
    bool string (string_t&) override { return true; }
    bool binary (binary_t&) override { return true; }

    bool start_object (std::size_t) override
    {
        openObjectKeys.push_back (0);
        return ++depth <= maxDepth;
    }
    bool key (string_t&) override { return ++openObjectKeys.back() <= maxKeys; }
    bool end_object() override
    {
        openObjectKeys.pop_back();
        --depth;
        return true;
    }
    bool start_array (std::size_t) override { return ++depth <= maxDepth; }
    bool end_array() override
    {
        --depth;
        return true;
    }

    /** Text that is not JSON as the standard writes it has no bounds to vouch for: it is refused whole. */
    bool parse_error (std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    const int maxDepth, maxKeys;
    int depth = 0;
    std::vector<int> openObjectKeys;
};
} // namespace

bool jsonWithinLimits (juce::StringRef json, int maxDepth, int maxKeys)
{
    const char* const text = json.text.getAddress();
    StructureBounds bounds (maxDepth, maxKeys);
    return nlohmann::json::sax_parse (text, text + std::strlen (text), &bounds);
}

juce::var parseJson (const juce::String& json)
{
    return jsonWithinLimits (json) ? juce::JSON::parse (json) : juce::var();
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& xml)
{
    return xmlWithinLimits (xml) ? juce::parseXML (xml) : nullptr;
}
} // namespace rig::bounded
