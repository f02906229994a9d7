#include "ui/widgets/RevealFolder.h"

#include <memory>

namespace ui
{
juce::StringArray revealCommand (const juce::File& folder)
{
    return { "xdg-open", folder.getFullPathName() };
}

bool revealFolder (const juce::File& folder)
{
    // JUCE's own revealToUser builds a shell command line from the path on Linux.
    folder.createDirectory();
    // The opener usually hands over to the file manager and exits at once; asking whether the previous one
    // still runs collects it, so no finished opener is left behind.
    static std::unique_ptr<juce::ChildProcess> opener;
    if (opener != nullptr)
        opener->isRunning();
    opener = std::make_unique<juce::ChildProcess>();
    return opener->start (revealCommand (folder), 0);
}
} // namespace ui
