#include "rig/bounded/OggChecksums.h"

#include "rig/bounded/CompressedHeader.h"
#include "rig/bounded/MsbFirstCrc.h"

#include <cstring>
#include <vector>

namespace rig::bounded
{
bool OggChecksums::allMatch (juce::InputStream& in)
{
    constexpr int fixedBytes = 27, checksumAt = 22;
    // The largest page: its fixed header, 255 lacing values and 255 segments of 255 bytes.
    std::vector<juce::uint8> page ((size_t) fixedBytes + 255 + 255 * 255);
    in.setPosition (0);
    for (int pages = 0; pages < CompressedHeader::maxOggPages; ++pages)
    {
        if (in.read (page.data(), fixedBytes) != fixedBytes || std::memcmp (page.data(), "OggS", 4) != 0)
            return true;
        const int segments = page[26];
        if (in.read (page.data() + fixedBytes, segments) != segments)
            return true;
        int bodyBytes = 0;
        for (int i = 0; i < segments; ++i)
            bodyBytes += page[(size_t) (fixedBytes + i)];
        const int headerBytes = fixedBytes + segments;
        // A page the file ends inside is a cut, which the decoder tells.
        if (in.read (page.data() + headerBytes, bodyBytes) != bodyBytes)
            return true;
        juce::uint32 stated = 0;
        for (int b = 3; b >= 0; --b)
            stated = (stated << 8) | page[(size_t) (checksumAt + b)];
        std::memset (page.data() + checksumAt, 0, 4);
        if (OggPageCrc::of (page.data(), (size_t) (headerBytes + bodyBytes)) != stated)
            return false;
    }
    return true;
}
} // namespace rig::bounded
