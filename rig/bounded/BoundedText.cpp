#include "rig/bounded/BoundedText.h"

#include <cerrno>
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
/** Calls `visit` with each character of the JSON text outside its strings, until it returns false; true when the
    whole text was walked. */
template <typename Visit>
bool walkOutsideStrings (juce::StringRef json, Visit&& visit)
{
    bool inString = false;
    for (auto p = json.text; ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (inString)
        {
            if (c == '\\')
            {
                if ((++p).isEmpty())
                    break;
            }
            else if (c == '"')
            {
                inString = false;
            }
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (! visit (c))
        {
            return false;
        }
    }
    return true;
}
} // namespace

bool jsonNestingWithin (juce::StringRef json, int maxDepth)
{
    int depth = 0;
    return walkOutsideStrings (json, [&] (juce::juce_wchar c) {
        if (c == '[' || c == '{')
            return ++depth <= maxDepth;
        if (c == ']' || c == '}')
            --depth;
        return true;
    });
}

bool jsonObjectsWithin (juce::StringRef json, int maxKeys)
{
    // Keys counted so far in each open container, -1 for an array; only containers up to the nesting limit are
    // followed, which is all `parseJson` lets through.
    std::vector<int> open;
    open.reserve ((size_t) maxNesting + 1);
    return walkOutsideStrings (json, [&] (juce::juce_wchar c) {
        if (c == '{' || c == '[')
        {
            if (open.size() > (size_t) maxNesting)
                return false;
            open.push_back (c == '{' ? 0 : -1);
        }
        else if (c == '}' || c == ']')
        {
            if (! open.empty())
                open.pop_back();
        }
        else if (c == ':' && ! open.empty() && open.back() >= 0 && ++open.back() > maxKeys)
        {
            return false;
        }
        return true;
    });
}

juce::var parseJson (const juce::String& json)
{
    return jsonNestingWithin (json) && jsonObjectsWithin (json) ? juce::JSON::parse (json) : juce::var();
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& xml)
{
    return xmlWithinLimits (xml) ? juce::parseXML (xml) : nullptr;
}
} // namespace rig::bounded
