#pragma once

// JUCE's own X11 declarations (its window system's display) are opted into before its header is read; a file that
// includes this one is therefore compiled without the targets' precompiled header (platform/CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
/** The X display JUCE opened for its windows; null before it opened one. Message thread. */
inline ::Display* jucesDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}
} // namespace platform
