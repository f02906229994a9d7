#include "services/files/SafeFiles.h"

#include "rig/bounded/BoundedText.h"

#include <cstdio>

namespace services
{
bool writeTextFile (const juce::File& target, const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");

    // Hidden and without the target's extension, so a write cut short by a crash never shows up in a list
    // of presets.
    const auto partName = "." + target.getFileName() + "." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".part";
    juce::TemporaryFile temporary (target, target.getSiblingFile (partName));
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (bytes.getData(), bytes.getDataSize()))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // The stream takes a short write (a full disk, a size limit) for success; the size on disk does not.
    if (temporary.getFile().getSize() != (juce::int64) bytes.getDataSize())
        return false;
    // rename replaces the target in one step; when it fails the temporary file is removed by its owner.
    return std::rename (temporary.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

namespace
{
/** C0 and C1 controls, and the marks and embeddings that reorder text on screen (a right-to-left override
    makes "evil.json.exe" look like another name). */
juce::String invisibleControls()
{
    juce::String controls;
    const auto addRange = [&controls] (juce::juce_wchar first, juce::juce_wchar last) {
        for (auto c = first; c <= last; ++c)
            controls += c;
    };
    addRange (0x01, 0x1f);
    addRange (0x7f, 0x9f);
    addRange (0x61c, 0x61c);
    addRange (0x200e, 0x200f);
    addRange (0x202a, 0x202e);
    addRange (0x2066, 0x2069);
    return controls;
}

// A name's bytes on Linux: 255, less ".json" and the temporary's dot, random suffix and ".part".
constexpr size_t maxFileStemBytes = 255 - 5 - 15;
} // namespace

juce::String legalFileStem (const juce::String& name)
{
    const auto visible = name.removeCharacters (invisibleControls());
    auto stem = juce::File::createLegalFileName (visible.trim()).trim().trimCharactersAtStart (".").trim();
    stem = stem.substring (0, maxFileStemLength);
    while (stem.getNumBytesAsUTF8() > maxFileStemBytes)
        stem = stem.dropLastCharacters (1);
    return stem.trim();
}

juce::var readJsonFile (const juce::File& file)
{
    const auto read = rig::bounded::readText (file);
    return read ? rig::bounded::parseJson (read.text) : juce::var();
}
} // namespace services
