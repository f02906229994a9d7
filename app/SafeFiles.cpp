#include "app/SafeFiles.h"

#include <cstdio>

namespace rig
{
bool writeTextFile (const juce::File& target, const juce::String& text)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;
        const bool written = out.writeText (text, false, false, "\r\n");
        // The buffered bytes reach the disk here: a full disk shows up in the status, not before.
        out.flush();
        if (! written || out.getStatus().failed())
            return false;
    }
    // rename replaces the target in one step; the temporary file is removed by its owner when this fails.
    return std::rename (temporary.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

juce::String legalFileStem (const juce::String& name)
{
    return juce::File::createLegalFileName (name.trim()).trim().trimCharactersAtStart (".").trim();
}

juce::var readJsonFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};
    return juce::JSON::parse (file.loadFileAsString());
}
} // namespace rig
