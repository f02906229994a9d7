#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace bench_support
{
/** Settings and the user folder are built on first use: this keeps them away from the user's own, and
    removes them when the benchmarks end. */
inline juce::File scratchHome()
{
    static const juce::File home = [] {
        auto folder = juce::File::createTempFile ("tarvolen-bench-home");
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_MUSIC_DIR", folder.getChildFile ("Music").getFullPathName().toRawUTF8(), 1);
        return folder;
    }();
    static const bool removedAtExit = std::atexit ([] { home.deleteRecursively(); }) == 0;
    juce::ignoreUnused (removedAtExit);
    return home;
}
} // namespace bench_support
