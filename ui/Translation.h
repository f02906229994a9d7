#pragma once

#include <juce_core/juce_core.h>

namespace ui
{
/** The text in the current interface language. Texts are written as unaccented Portuguese keys; until the
    translation table is filled in, every text is shown as written. Message thread. */
juce::String tr (const juce::String& text);
} // namespace ui
