#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rig::bounded
{
/** A cyclic redundancy check computed high bit first from a zero start, as FLAC's frames (CRC-8 and CRC-16) and
    Ogg's pages (CRC-32) carry theirs: one table entry a byte. */
template <typename Word, Word polynomial>
class MsbFirstCrc
{
public:
    static Word of (const std::uint8_t* bytes, std::size_t size)
    {
        Word crc = 0;
        for (std::size_t i = 0; i < size; ++i)
            crc = (Word) ((Word) (crc << 8) ^ table[((crc >> topShift) ^ bytes[i]) & 0xFF]);
        return crc;
    }

private:
    static constexpr int topShift = 8 * (int) sizeof (Word) - 8;
    static constexpr Word topBit = (Word) ((Word) 1 << (8 * sizeof (Word) - 1));

    static constexpr std::array<Word, 256> makeTable()
    {
        std::array<Word, 256> entries {};
        for (unsigned byte = 0; byte < 256; ++byte)
        {
            auto crc = (Word) (byte << topShift);
            for (int bit = 0; bit < 8; ++bit)
                crc = (Word) ((crc & topBit) != 0 ? (Word) (crc << 1) ^ polynomial : (Word) (crc << 1));
            entries[byte] = crc;
        }
        return entries;
    }

    static constexpr std::array<Word, 256> table = makeTable();
};

using FlacHeaderCrc = MsbFirstCrc<std::uint8_t, 0x07>;
using FlacFrameCrc = MsbFirstCrc<std::uint16_t, 0x8005>;
using OggPageCrc = MsbFirstCrc<std::uint32_t, 0x04C11DB7u>;
} // namespace rig::bounded
