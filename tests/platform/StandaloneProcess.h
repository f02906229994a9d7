#pragma once

#include <juce_events/juce_events.h>

namespace platform_tests
{
// JUCE sets Xlib up as in the program (for threads, with its own handler of X errors) only in a process it takes
// for a standalone program: one that can make an application object. Without, Xlib ends the process on the first
// of the errors JUCE takes in its stride (a window property of an atom that Xvfb without a desktop never made).
inline juce::JUCEApplicationBase* noApplication() { return nullptr; }
[[maybe_unused]] inline const bool standaloneProgram = [] {
    juce::JUCEApplicationBase::createInstance = &noApplication;
    return true;
}();
} // namespace platform_tests
