/*
 * Returns each text unchanged, so the keys themselves appear on screen.
 */
#include "ui/Translation.h"

namespace ui
{
juce::String tr (const juce::String& text)
{
    return text;
}
} // namespace ui
