#include "rig/bounded/VorbisSetup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

namespace rig::bounded
{
namespace
{
using Verdict = VorbisSetup::Verdict;

/** The bytes of one stream's packets in order, read across its pages by their lacing, through a window of the
    stream: a setup of megabytes costs a read of the stream for every window of it, not for every byte. */
class PacketBytes
{
public:
    explicit PacketBytes (juce::InputStream& stream) : in (stream) {}

    /** The next byte of the packet being read; -1 at its end, or where the pages end or are none. */
    int next()
    {
        while (left == 0)
        {
            if (lastOfPacket || broken)
                return -1;
            if (! nextSegment())
                return -1;
        }
        juce::uint8 byte = 0;
        if (! take (&byte, 1))
        {
            broken = true;
            return -1;
        }
        --left;
        return byte;
    }

    /** Passes over the rest of the packet being read, a segment at a time, and starts the next; false where the
        pages end first. */
    bool nextPacket()
    {
        for (;;)
        {
            if (left > 0 && ! skip (left))
                broken = true;
            left = 0;
            if (broken)
                return false;
            if (lastOfPacket)
                break;
            if (! nextSegment())
                return false;
        }
        lastOfPacket = false;
        return true;
    }

private:
    bool nextSegment()
    {
        if (segment == segments && ! readPage())
        {
            broken = true;
            return false;
        }
        left = lacing[(size_t) segment];
        lastOfPacket = lacing[(size_t) segment] < 255;
        ++segment;
        return true;
    }

    bool readPage()
    {
        std::array<juce::uint8, 27> fixed {};
        if (! take (fixed.data(), (int) fixed.size()) || std::memcmp (fixed.data(), "OggS", 4) != 0)
            return false;
        segments = fixed[26];
        segment = 0;
        return take (lacing.data(), segments);
    }

    /** Copies the stream's next `count` bytes; false where it ends (or is stopped) first. */
    bool take (juce::uint8* into, int count)
    {
        while (count > 0)
        {
            if (used == held)
            {
                held = std::max (in.read (window.data(), (int) window.size()), 0);
                used = 0;
                if (held == 0)
                    return false;
            }
            const int part = std::min (count, held - used);
            std::memcpy (into, window.data() + used, (size_t) part);
            used += part;
            into += part;
            count -= part;
        }
        return true;
    }

    /** Passes over the stream's next `count` bytes; false where it ends first. */
    bool skip (juce::int64 count)
    {
        const int inWindow = (int) std::min<juce::int64> (count, held - used);
        used += inWindow;
        count -= inWindow;
        // The window is spent: the stream stands at its end, where the bytes passed over go on.
        return count == 0 || in.setPosition (in.getPosition() + count);
    }

    juce::InputStream& in;
    std::array<juce::uint8, 16384> window {};
    int held = 0, used = 0;
    std::array<juce::uint8, 255> lacing {};
    int segments = 0, segment = 0, left = 0;
    bool lastOfPacket = false, broken = false;
};

/** A packet's bits as Vorbis packs them: each value's lowest bit first, from each byte's lowest bit up. */
class PacketBits
{
public:
    explicit PacketBits (PacketBytes& packet) : bytes (packet) {}

    /** The next `count` bits (at most 32) as a number; 0 once the packet has ended, which `ended` then says. */
    juce::uint32 read (int count)
    {
        juce::uint64 value = 0;
        for (int got = 0; got < count;)
        {
            if (held == 0)
            {
                const int byte = bytes.next();
                if (byte < 0)
                {
                    over = true;
                    return 0;
                }
                current = (juce::uint32) byte;
                held = 8;
            }
            const int take = std::min (held, count - got);
            value |= (juce::uint64) (current & ((1u << take) - 1)) << got;
            current >>= take;
            held -= take;
            got += take;
        }
        return (juce::uint32) value;
    }

    /** Passes over `count` bits; false when the packet ends first. */
    bool skip (juce::int64 count)
    {
        for (; count > 0 && ! over; count -= 32)
            read ((int) std::min<juce::int64> (count, 32));
        return ! over;
    }

    bool ended() const { return over; }

private:
    PacketBytes& bytes;
    juce::uint32 current = 0;
    int held = 0;
    bool over = false;
};

/** The bits a number below or at `value` takes. */
int bitsFor (juce::uint32 value)
{
    int bits = 0;
    for (; value > 0; value >>= 1)
        ++bits;
    return bits;
}

/** Whether `values` to the power `dimensions` is at most `entries`; stops multiplying once past it. */
bool powerAtMost (juce::int64 values, juce::int64 dimensions, juce::int64 entries)
{
    juce::int64 power = 1;
    for (juce::int64 d = 0; d < dimensions && power <= entries; ++d)
        power *= values;
    return power <= entries;
}

/** The largest count of values whose power `dimensions` is at most `entries`: a lookup of type 1's. Found from the
    root's estimate, not by counting up to it, so that a book of millions of entries in one dimension costs a few
    steps; `dimensions` is at least 1. */
juce::int64 lookupValues (juce::int64 entries, juce::int64 dimensions)
{
    auto values = (juce::int64) std::floor (std::pow ((double) entries, 1.0 / (double) dimensions));
    while (values > 0 && ! powerAtMost (values, dimensions, entries))
        --values;
    while (powerAtMost (values + 1, dimensions, entries))
        ++values;
    return values;
}

/** Whether the packet's next bytes are its type and "vorbis". */
bool opensAs (PacketBits& bits, juce::uint32 type)
{
    if (bits.read (8) != type)
        return false;
    for (const char letter : std::string_view ("vorbis"))
        if (bits.read (8) != (juce::uint32) (juce::uint8) letter)
            return false;
    return ! bits.ended();
}

/** Counts what the setup packet declares against `allowed`; walks it to its framing bit. */
class SetupWalk
{
public:
    SetupWalk (PacketBits& packet, int streamChannels, juce::int64 allowedWork)
        : bits (packet), channels (streamChannels), allowed (allowedWork)
    {
    }

    Verdict walk()
    {
        if (! opensAs (bits, 5))
            return Verdict::unreadable;
        for (auto part : { &SetupWalk::codebooks, &SetupWalk::timeDomain, &SetupWalk::floors, &SetupWalk::residues,
                           &SetupWalk::mappings, &SetupWalk::modes })
        {
            if (const auto verdict = (this->*part)(); verdict != Verdict::fits)
                return verdict;
            if (bits.ended())
                return Verdict::unreadable;
        }
        return bits.read (1) == 1 && ! bits.ended() ? Verdict::fits : Verdict::unreadable;
    }

private:
    /** Adds `more` to the declared work; false once it passes what a setup may cost. */
    bool declare (juce::int64 more)
    {
        work += more;
        return work <= allowed;
    }

    /** A codebook's number, read where a part names one; false for none the setup declared. */
    bool bookIndex (int bits8)
    {
        return (int) bits.read (bits8) < books;
    }

    Verdict codebooks()
    {
        books = (int) bits.read (8) + 1;
        for (int b = 0; b < books && ! bits.ended(); ++b)
        {
            if (bits.read (24) != 0x564342)
                return Verdict::unreadable;
            const juce::int64 dimensions = bits.read (16);
            const juce::int64 entries = bits.read (24);
            // Every entry's values in every dimension: what a decoder unpacks and sorts before the first sample.
            if (! declare (entries * std::max<juce::int64> (dimensions, 1)))
                return Verdict::tooMuchWork;
            if (bits.read (1) == 1) // ordered: runs of entries of one length each
            {
                bits.read (5);
                for (juce::int64 entry = 0; entry < entries && ! bits.ended();)
                {
                    entry += bits.read (bitsFor ((juce::uint32) (entries - entry)));
                    if (entry > entries)
                        return Verdict::unreadable;
                }
            }
            else
            {
                const bool sparse = bits.read (1) == 1;
                for (juce::int64 entry = 0; entry < entries && ! bits.ended(); ++entry)
                    if (! sparse || bits.read (1) == 1)
                        bits.read (5);
            }
            const auto lookup = bits.read (4);
            if (lookup > 2)
                return Verdict::unreadable;
            if (lookup > 0)
            {
                // No value has a power of no dimensions at most its entries: a decoder's count of them never ends.
                if (dimensions == 0)
                    return Verdict::unreadable;
                bits.skip (64); // the minimum and the delta
                const int valueBits = (int) bits.read (4) + 1;
                bits.read (1);
                const auto values = lookup == 1 ? lookupValues (entries, dimensions) : entries * dimensions;
                if (! declare (values) || ! bits.skip (values * valueBits))
                    return work > allowed ? Verdict::tooMuchWork : Verdict::unreadable;
            }
        }
        return Verdict::fits;
    }

    Verdict timeDomain()
    {
        const int count = (int) bits.read (6) + 1;
        for (int i = 0; i < count; ++i)
            if (bits.read (16) != 0)
                return Verdict::unreadable;
        return Verdict::fits;
    }

    Verdict floors()
    {
        floorCount = (int) bits.read (6) + 1;
        for (int f = 0; f < floorCount && ! bits.ended(); ++f)
        {
            const auto type = bits.read (16);
            if (type == 0)
            {
                const juce::int64 order = bits.read (8);
                bits.read (16);
                const juce::int64 barkMap = bits.read (16);
                bits.read (6 + 8);
                const int floorBooks = (int) bits.read (4) + 1;
                for (int i = 0; i < floorBooks; ++i)
                    if (! bookIndex (8))
                        return Verdict::unreadable;
                if (! declare (order + barkMap))
                    return Verdict::tooMuchWork;
            }
            else if (type == 1)
            {
                const int partitions = (int) bits.read (5);
                std::array<int, 32> partitionClass {};
                int maxClass = -1;
                for (int p = 0; p < partitions; ++p)
                    maxClass = std::max (maxClass, partitionClass[(size_t) p] = (int) bits.read (4));
                std::array<int, 16> classDimensions {};
                for (int c = 0; c <= maxClass; ++c)
                {
                    classDimensions[(size_t) c] = (int) bits.read (3) + 1;
                    const int subclasses = (int) bits.read (2);
                    if (subclasses > 0 && ! bookIndex (8))
                        return Verdict::unreadable;
                    for (int s = 0; s < (1 << subclasses); ++s)
                        if (const int book = (int) bits.read (8) - 1; book >= books)
                            return Verdict::unreadable;
                }
                bits.read (2);
                const int rangeBits = (int) bits.read (4);
                juce::int64 values = 2;
                for (int p = 0; p < partitions; ++p)
                    values += classDimensions[(size_t) partitionClass[(size_t) p]];
                if (! declare (values))
                    return Verdict::tooMuchWork;
                bits.skip ((values - 2) * rangeBits);
            }
            else
            {
                return Verdict::unreadable;
            }
        }
        return Verdict::fits;
    }

    Verdict residues()
    {
        residueCount = (int) bits.read (6) + 1;
        for (int r = 0; r < residueCount && ! bits.ended(); ++r)
        {
            if (bits.read (16) > 2)
                return Verdict::unreadable;
            bits.skip (24 + 24 + 24);
            const int classifications = (int) bits.read (6) + 1;
            if (! bookIndex (8))
                return Verdict::unreadable;
            std::array<int, 64> cascade {};
            for (int c = 0; c < classifications; ++c)
            {
                const int low = (int) bits.read (3);
                cascade[(size_t) c] = low | (bits.read (1) == 1 ? (int) bits.read (5) << 3 : 0);
            }
            // A book for each stage of each classification: the tables a decoder keeps for them.
            if (! declare (classifications * 8))
                return Verdict::tooMuchWork;
            for (int c = 0; c < classifications; ++c)
                for (int stage = 0; stage < 8; ++stage)
                    if ((cascade[(size_t) c] & (1 << stage)) != 0 && ! bookIndex (8))
                        return Verdict::unreadable;
        }
        return Verdict::fits;
    }

    Verdict mappings()
    {
        mappingCount = (int) bits.read (6) + 1;
        const int channelBits = bitsFor ((juce::uint32) channels - 1);
        for (int m = 0; m < mappingCount && ! bits.ended(); ++m)
        {
            if (bits.read (16) != 0)
                return Verdict::unreadable;
            const int submaps = bits.read (1) == 1 ? (int) bits.read (4) + 1 : 1;
            if (bits.read (1) == 1)
            {
                const int steps = (int) bits.read (8) + 1;
                for (int s = 0; s < steps; ++s)
                {
                    const auto magnitude = (int) bits.read (channelBits), angle = (int) bits.read (channelBits);
                    if (magnitude == angle || magnitude >= channels || angle >= channels)
                        return Verdict::unreadable;
                }
            }
            if (bits.read (2) != 0)
                return Verdict::unreadable;
            if (submaps > 1)
                for (int ch = 0; ch < channels; ++ch)
                    if ((int) bits.read (4) >= submaps)
                        return Verdict::unreadable;
            for (int s = 0; s < submaps; ++s)
            {
                bits.read (8);
                if ((int) bits.read (8) >= floorCount || (int) bits.read (8) >= residueCount)
                    return Verdict::unreadable;
            }
        }
        return Verdict::fits;
    }

    Verdict modes()
    {
        const int count = (int) bits.read (6) + 1;
        for (int m = 0; m < count; ++m)
        {
            bits.read (1);
            if (bits.read (16) != 0 || bits.read (16) != 0 || (int) bits.read (8) >= mappingCount)
                return Verdict::unreadable;
        }
        return Verdict::fits;
    }

    PacketBits& bits;
    const int channels;
    const juce::int64 allowed;
    juce::int64 work = 0;
    int books = 0, floorCount = 0, residueCount = 0, mappingCount = 0;
};
} // namespace

VorbisSetup::Verdict VorbisSetup::walk (juce::InputStream& in)
{
    in.setPosition (0);
    PacketBytes packets (in);
    int channels = 0;
    {
        PacketBits identification (packets);
        if (! opensAs (identification, 1))
            return Verdict::unreadable;
        identification.read (32);
        channels = (int) identification.read (8);
        if (identification.ended() || channels < 1)
            return Verdict::unreadable;
    }
    // The comment packet: nothing of it is a decoder's work.
    if (! packets.nextPacket() || ! packets.nextPacket())
        return Verdict::unreadable;
    PacketBits setup (packets);
    return SetupWalk (setup, channels, workAllowed).walk();
}
} // namespace rig::bounded
