#include "rig/bounded/BoundedText.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rig::bounded
{
namespace
{
/** Closes the descriptor on every way out. */
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};
} // namespace

Text readText (const juce::File& file, juce::int64 maxBytes)
{
    // Non-blocking: opening a FIFO for reading otherwise waits for a writer that never comes.
    Descriptor in { ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) };
    if (in.fd < 0)
        return { {}, errno == ENOENT || errno == ENOTDIR ? Refusal::missing : Refusal::unreadable };
    struct stat status {};
    if (::fstat (in.fd, &status) != 0)
        return { {}, Refusal::unreadable };
    if (! S_ISREG (status.st_mode))
        return { {}, Refusal::notAFile };
    if ((juce::int64) status.st_size > maxBytes)
        return { {}, Refusal::tooLarge };

    // The size can change between fstat and the reads: never read past the limit whatever the file does.
    juce::MemoryBlock bytes ((size_t) status.st_size + 1);
    size_t filled = 0;
    for (;;)
    {
        if ((juce::int64) filled > maxBytes)
            return { {}, Refusal::tooLarge };
        if (filled == bytes.getSize())
            bytes.ensureSize (std::min<size_t> (bytes.getSize() * 2, (size_t) maxBytes + 1));
        const auto got = ::read (in.fd, static_cast<char*> (bytes.getData()) + filled, bytes.getSize() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return { {}, Refusal::unreadable };
        if (got == 0)
            break;
        filled += (size_t) got;
    }
    juce::MemoryInputStream stream (bytes.getData(), filled, false);
    return { stream.readEntireStreamAsString(), Refusal::none,
             juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) filled) };
}

bool isRegularFile (const juce::File& file)
{
    struct stat status {};
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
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
