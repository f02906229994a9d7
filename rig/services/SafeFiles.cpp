#include "rig/services/SafeFiles.h"

#include "rig/bounded/BoundedText.h"

#include <cstdio>

namespace rig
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

juce::String legalFileStem (const juce::String& name)
{
    return juce::File::createLegalFileName (name.trim()).trim().trimCharactersAtStart (".").trim();
}

juce::var readJsonFile (const juce::File& file)
{
    const auto read = bounded::readText (file);
    return read ? bounded::parseJson (read.text) : juce::var();
}
} // namespace rig
