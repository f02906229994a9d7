#pragma once

#include <juce_core/juce_core.h>

namespace rig::bounded
{
/**
    The work an Ogg Vorbis stream's setup declares, counted by walking its headers here before any decoder sees
    them: a decoder builds tables for every codebook a setup declares (its entries, and its values in each of its
    dimensions), for every floor and every residue, before it decodes a sample, and a setup can declare millions
    of entries in a few bytes (an ordered codebook gives the length of all its entries in one number). A real
    encoder's setup declares what the stream's sound needs, tens of thousands of entries whatever the file's
    length; a setup that declares far more than any encoder's is refused before any decoder builds it.

    The walk reads the stream's first three packets (identification, comment, setup) across as many pages as they
    take, skips the comment, and stops at the first declaration that passes what a setup may cost. Nothing is
    allocated.
*/
struct VorbisSetup
{
    enum class Verdict
    {
        fits,
        tooMuchWork, // declares far more than any real encoder's setup
        unreadable   // no setup a decoder takes: a wrong sync, a type that does not exist, a packet cut short
    };

    /** Walks the headers of the stream whose first page opens the stream `in` holds, from its start; leaves the
        stream anywhere. Reads the stream a window of kilobytes at a time, never a byte at a time, and stops where it
        ends or is stopped. */
    static Verdict walk (juce::InputStream& in);

    /** The work a setup may declare, in codebook entries and values and floor and residue table entries, whatever
        the file's length: libvorbis's setups, at every quality and rate, declare at most about 64,000 (63,995; a
        setup holds a stream's books once, however long its sound), and this is eight times as much, room for an
        encoder with larger books. A decoder spends at most about a fifth of a second of processor on a setup just
        under it (one book of 2^18 - 1 entries, half of it, costs 90 ms), so that a preset of sixteen such files
        holds its load a second or two; a hostile setup of a few bytes that asks for millions is refused before
        any decoder builds it. */
    static constexpr juce::int64 workAllowed = 8 * 64000;
};
} // namespace rig::bounded
