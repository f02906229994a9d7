#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The monospaced face's zero carries a dot inside, which fills its counter at the sizes the smaller window
    scales give the readouts (a 9 px value at 0.79 is 7 pixels high): "0.0 dB" read "8.8 dB". The readouts use
    the face's zero without its dot, which the face does not offer as a glyph of its own. Message thread.
*/
namespace ui
{
/** The outline without its innermost parts: the sub-paths that lie inside two others (a zero's dot). */
juce::Path withoutInnermost (const juce::Path& outline);

/** Gives `face` the zero of `source` (the same face, read again) without its dot; a face that cannot take
    glyphs is left as it is. Call as soon as the face is made, before it lays out a zero. */
void givePlainZero (juce::Typeface& face, juce::Typeface& source);
} // namespace ui
