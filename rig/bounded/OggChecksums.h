#pragma once

#include <juce_core/juce_core.h>

namespace rig::bounded
{
/**
    The checksums of an Ogg file's pages. A decoder passes over a page whose bytes do not match its checksum without
    a word, and then finds the stream shorter or cut: this tells such a file's damage for what it is. Any thread.
*/
struct OggChecksums
{
    /** Whether every page from the stream's start, as far as pages go (at most `CompressedHeader::maxOggPages`),
        matches its checksum. Leaves the stream anywhere. */
    static bool allMatch (juce::InputStream& in);
};
} // namespace rig::bounded
