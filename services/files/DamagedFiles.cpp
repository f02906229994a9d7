#include "services/files/DamagedFiles.h"

#include <atomic>
#include <cstdio>
#include <utility>

namespace services
{
namespace
{
struct SetAsideNotes
{
    juce::CriticalSection lock;
    rig::Report lines;
    std::atomic<bool> pending { false };
};

SetAsideNotes& notes()
{
    static SetAsideNotes instance;
    return instance;
}

void note (const juce::File& keptAs)
{
    auto& n = notes();
    const juce::ScopedLock hold (n.lock);
    n.lines = n.lines.followedBy (rig::Report::of ("Arquivo danificado guardado como:", keptAs.getFullPathName()));
    n.pending.store (true);
}

/** "<name>.damaged" beside `stem`, or the first of "<name>.damaged-2" upwards that nothing holds yet. */
juce::File freeDamagedName (const juce::File& stem)
{
    const auto base = stem.getFileName() + ".damaged";
    auto candidate = stem.getSiblingFile (base);
    for (int n = 2; candidate.exists() || candidate.isSymbolicLink(); ++n)
        candidate = stem.getSiblingFile (base + "-" + juce::String (n));
    return candidate;
}
} // namespace

juce::File setAsideDamaged (const juce::File& file)
{
    const auto target = freeDamagedName (file);
    // rename(2), not JUCE's move: it never copies, so a FIFO or a huge file moves at once and whole.
    if (std::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return {};
    note (target);
    return target;
}

juce::File keepDamagedText (const juce::File& stem, const juce::String& text)
{
    // On a first start the holder's settings, which carried the text, exist before the program's own folder.
    const auto target = freeDamagedName (stem);
    if (! target.getParentDirectory().createDirectory() || ! target.replaceWithText (text, false, false, nullptr))
        return {};
    note (target);
    return target;
}

rig::Report takeSetAsideNote()
{
    auto& n = notes();
    if (! n.pending.load())
        return {};
    const juce::ScopedLock hold (n.lock);
    n.pending.store (false);
    return std::exchange (n.lines, {});
}
} // namespace services
