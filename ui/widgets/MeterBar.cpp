/*
 * Paints a horizontal level bar: a rounded background, then coloured bands from the left up to the
 * level.
 */
#include "ui/widgets/MeterBar.h"

#include "ui/look/Colours.h"

namespace ui
{
void paintMeterBar (juce::Graphics& g, juce::Rectangle<float> area, float levelDb, float, bool)
{
    const float radius = area.getHeight() * 0.5f;
    g.setColour (colours::background);
    g.fillRoundedRectangle (area, radius);

    juce::Graphics::ScopedSaveState saved (g);
    juce::Path outline;
    outline.addRoundedRectangle (area, radius);
    // The bands are plain rectangles; this clip gives them the bar's rounded ends, and the saved
    // state restores the caller's clip.
    g.reduceClipRegion (outline);

    // Maps -60 to 0 dB linearly onto 0 to 1 and clamps the rest: -30 dB gives 0.5, +6 dB gives 1.
    const float fill = juce::jlimit (0.0f, 1.0f, (levelDb + 60.0f) / 60.0f);
    struct Segment
    {
        float from, to;
        juce::Colour colour;
    };
    // The red starts at -0.05 dB so a level that rounds to 0.0 dB on screen is not already shown as a clip.
    const Segment segments[] = { { 0.0f, 0.7f, meterColours::green },
                                 { 0.7f, 0.9f, meterColours::yellowGreen },
                                 { 0.9f, 59.95f / 60.0f, meterColours::amber },
                                 { 59.95f / 60.0f, 1.0f, meterColours::red } };
    // At -12 dB the fill is 0.8: green runs to 0.7, yellow-green to 0.8, and the loop ends at
    // amber.
    for (const auto& s : segments)
    {
        if (fill <= s.from)
            break;
        const float end = std::min (fill, s.to);
        g.setColour (s.colour);
        g.fillRect (area.getX() + area.getWidth() * s.from, area.getY(), area.getWidth() * (end - s.from), area.getHeight());
    }
}
} // namespace ui
