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
    length; a setup that declares far more than its file can need is refused before any decoder builds it.

    The walk reads the stream's first three packets (identification, comment, setup) across as many pages as they
    take, skips the comment, and stops at the first declaration that passes what the file may cost. Nothing is
    allocated.
*/
struct VorbisSetup
{
    enum class Verdict
    {
        fits,
        tooMuchWork, // declares far more than the file's size can need
        unreadable   // no setup a decoder takes: a wrong sync, a type that does not exist, a packet cut short
    };

    /** Walks the headers of the stream whose first page opens the stream `in` holds, from its start; leaves the
        stream anywhere. */
    static Verdict walk (juce::InputStream& in);

    /** The work a setup may declare in a file of `fileBytes` bytes, in codebook values and table entries: far more
        than any real encoder's setup (libvorbis's, at every quality and rate, declares at most about 64,000),
        growing with the file so that an encoder with larger books than libvorbis's still fits, and far less than
        the millions a hostile setup of a few kilobytes asks a decoder for. */
    static juce::int64 workAllowed (juce::int64 fileBytes) { return baseWork + workPerByte * fileBytes; }

    static constexpr juce::int64 baseWork = 1 << 18;
    static constexpr juce::int64 workPerByte = 8;
};
} // namespace rig::bounded
