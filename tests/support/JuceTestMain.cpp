#include "tests/support/HangStacks.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <dlfcn.h>

namespace
{
// ALSA loads a plug-in of its routes (PipeWire's, where it is installed) at every opening of a device and unloads it
// at every close. PipeWire's keeps per-process state it never frees, and a library unloaded has no name in a leak
// report: loaded for good here, it is named there, and scripts/lsan.supp passes over it.
[[maybe_unused]] const void* const pipeWireAlsaPlugin = [] {
    const auto keep = [] (const char* path) { return dlopen (path, RTLD_NOW | RTLD_NODELETE); };
    auto* plugin = keep ("libasound_module_pcm_pipewire.so");
    return plugin != nullptr ? plugin : keep ("/usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_pipewire.so");
}();
} // namespace

// The main thread becomes JUCE's message thread, so tests can post and run messages.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // No test of these takes minutes but one that hangs; ctest's timeouts are five to fifteen.
    testcat::printStacksWhileRunning (std::chrono::seconds (200), std::chrono::seconds (240));
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
