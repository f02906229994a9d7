#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
/** What the X server shows of a component's window, read back from the server; an invalid image when the
    window is not on the screen. */
juce::Image grabWindow (juce::Component& topLevel);

/** The share of pixels whose channels all lie within `tolerance` of the other picture's; 0 for pictures of
    different sizes. */
double shareAlike (const juce::Image& a, const juce::Image& b, int tolerance);
} // namespace testing_support

namespace testing_support
{
/** Writes the picture as a PNG into the build's test-artefacts folder under that name. */
void saveTestArtefact (const juce::Image& image, const juce::String& name);

/** The share of pixels whose channels all lie within `tolerance` of the other picture's; 0 for pictures of
    different sizes and for empty ones. */
double shareAlike (const juce::Image& a, const juce::Image& b, int tolerance);
} // namespace testing_support
