#include "rig/bounded/OggChecksums.h"

#include "rig/bounded/CompressedHeader.h"

#include <array>
#include <cstring>
#include <vector>

namespace rig::bounded
{
namespace
{
/** Ogg's CRC-32: polynomial 0x04C11DB7, unreflected, starting from 0, one entry a byte. */
constexpr std::array<juce::uint32, 256> crcTable()
{
    std::array<juce::uint32, 256> table {};
    for (juce::uint32 byte = 0; byte < 256; ++byte)
    {
        auto crc = byte << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        table[byte] = crc;
    }
    return table;
}

constexpr auto table = crcTable();

juce::uint32 checksumOf (const juce::uint8* bytes, size_t size)
{
    juce::uint32 crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ bytes[i]) & 0xFF];
    return crc;
}
} // namespace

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
        if (checksumOf (page.data(), (size_t) (headerBytes + bodyBytes)) != stated)
            return false;
    }
    return true;
}
} // namespace rig::bounded
