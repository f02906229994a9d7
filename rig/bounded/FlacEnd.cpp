/*
 * Counts the samples per channel a FLAC stream really holds, by searching the file's tail
 * backwards for its last whole frame. `framesHeld` takes the block sizes, largest frame and
 * channel count from the stream information, reads a window with room for one frame and a tag, and
 * tries `headerAt` at each offset. A header that passes its CRC-8 is only a candidate until the
 * CRC-16 over the whole frame matches at a possible end.
 */
#include "rig/bounded/FlacEnd.h"

#include "rig/bounded/MsbFirstCrc.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace rig::bounded
{
namespace
{
using Bytes = std::vector<juce::uint8>;

/** A frame header's fields this reader uses. */
struct FrameHeader
{
    bool numberedBySample = false;
    juce::int64 number = 0;
    int blockSize = 0;
};

/** The frame header at `bytes` (at most `size` of them), checked by its checksum; none where there is none. */
std::optional<FrameHeader> headerAt (const juce::uint8* bytes, size_t size)
{
    // 4 fixed bytes, up to 7 for the number, 2 for the block size, 2 for the rate and 1 for the
    // checksum.
    constexpr size_t longest = 16;
    if (size < 6 || bytes[0] != 0xFF || (bytes[1] & 0xFE) != 0xF8)
        return std::nullopt;
    const int sizeCode = bytes[2] >> 4, rateCode = bytes[2] & 15, channelCode = bytes[3] >> 4;
    if (sizeCode == 0 || rateCode == 15 || channelCode > 10 || ((bytes[3] >> 1) & 7) == 3 || (bytes[3] & 1) != 0)
        return std::nullopt;
    FrameHeader header;
    header.numberedBySample = (bytes[1] & 1) != 0;
    // The number, coded as UTF-8 codes its characters, in up to seven bytes.
    size_t at = 4;
    const int lead = bytes[at++];
    // The first byte's leading ones give the length: 0xC4 0x80 has two, so one more byte follows
    // and the number is (4 << 6) | 0 = 256. A single leading one marks a continuation byte, which
    // cannot come first.
    int more = 0;
    while (more < 7 && (lead & (0x80 >> more)) != 0)
        ++more;
    if (more == 1 || (more == 7 && ! header.numberedBySample))
        return std::nullopt;
    const int continuation = more == 0 ? 0 : more - 1;
    header.number = more == 0 ? lead : lead & (0x7F >> more);
    for (int i = 0; i < continuation; ++i)
    {
        if (at >= std::min (size, longest) || (bytes[at] & 0xC0) != 0x80)
            return std::nullopt;
        header.number = (header.number << 6) | (bytes[at++] & 0x3F);
    }
    const int sizeBytes = sizeCode == 6 ? 1 : sizeCode == 7 ? 2 : 0;
    const int rateBytes = rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
    if (at + (size_t) (sizeBytes + rateBytes) + 1 > std::min (size, longest))
        return std::nullopt;
    if (sizeBytes == 1)
        header.blockSize = bytes[at] + 1;
    else if (sizeBytes == 2)
        header.blockSize = ((bytes[at] << 8) | bytes[at + 1]) + 1;
    else
        header.blockSize = sizeCode == 1 ? 192 : sizeCode <= 5 ? 576 << (sizeCode - 2) : 256 << (sizeCode - 8);
    at += (size_t) (sizeBytes + rateBytes);
    if (FlacHeaderCrc::of (bytes, at) != bytes[at])
        return std::nullopt;
    return header;
}

int bigEndian (const juce::uint8* bytes, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}
} // namespace

std::optional<juce::int64> FlacEnd::framesHeld (juce::InputStream& in, juce::int64 streamStart)
{
    // "fLaC" and the stream information's block header, then its block sizes, frame sizes, rate and channels.
    constexpr int infoBytes = 4 + 4 + 34;
    std::array<juce::uint8, infoBytes> info {};
    if (! in.setPosition (streamStart) || in.read (info.data(), infoBytes) != infoBytes)
        return std::nullopt;
    const int minBlock = bigEndian (info.data() + 8, 2), maxBlock = bigEndian (info.data() + 10, 2);
    const int maxFrame = bigEndian (info.data() + 15, 3);
    const int channels = ((info[20] >> 1) & 7) + 1;
    // The most a frame of this stream can take: what the stream says, else its samples stored as they stand.
    constexpr int id3v1Bytes = 128, headerRoom = 16;
    // With no stated maximum, stereo blocks of 4096 give 4096 * 2 * 4 + 18 = 32786 bytes.
    const juce::int64 frameRoom = maxFrame > 0 ? maxFrame : (juce::int64) std::max (maxBlock, 1) * channels * 4 + headerRoom + 2;
    const auto total = in.getTotalLength();
    const auto audioStart = streamStart + infoBytes;
    const auto window = std::min (total - audioStart, frameRoom + id3v1Bytes);
    // Also keeps `tail.size() - 2` below from wrapping round.
    if (window < 8)
        return std::nullopt;
    Bytes tail ((size_t) window);
    if (! in.setPosition (total - window) || in.read (tail.data(), (int) window) != (int) window)
        return std::nullopt;

    // Both ends are tried, as a frame's own bytes may happen to spell "TAG" there.
    std::vector<size_t> ends { tail.size() };
    if (tail.size() > id3v1Bytes && std::memcmp (tail.data() + tail.size() - id3v1Bytes, "TAG", 3) == 0)
        ends.push_back (tail.size() - id3v1Bytes);
    // Must run backwards: a frame followed by its own CRC-16 brings the checksum back to zero, so
    // an earlier frame's start would match at the file's end too and give too low a count.
    for (size_t at = tail.size() - 2; at-- > 0;)
    {
        const auto header = headerAt (tail.data() + at, tail.size() - at);
        if (! header)
            continue;
        for (const auto end : ends)
        {
            if (end < at + 8)
                continue;
            const auto stated = (juce::uint16) ((tail[end - 2] << 8) | tail[end - 1]);
            if (FlacFrameCrc::of (tail.data() + at, end - at - 2) != stated)
                continue;
            if (header->numberedBySample)
                return header->number + header->blockSize;
            if (minBlock != maxBlock)
                return std::nullopt;
            // Only the last block may be shorter, so frame 9 of 4096-sample blocks, itself holding
            // 1000, gives 9 * 4096 + 1000 = 37864.
            return header->number * maxBlock + header->blockSize;
        }
    }
    return std::nullopt;
}
} // namespace rig::bounded
