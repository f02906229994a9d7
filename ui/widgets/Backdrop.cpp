/*
 * Renders a still picture into an image kept between paints, and remembers the area, scale and key
 * it was made for to tell when it is out of date.
 */
#include "ui/widgets/Backdrop.h"

namespace ui
{
void Backdrop::draw (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& key,
                     const std::function<void (juce::Graphics&)>& paintStill)
{
    if (area.isEmpty())
        return;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! image.isValid() || area != drawnArea || scale != drawnScale || key != drawnKey)
    {
        // A 200 by 100 area at scale 1.5 gets 300 by 150 pixels; the minimum of 1 keeps a tiny
        // scale from giving an empty image.
        image = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) area.getWidth() * scale)),
                             juce::jmax (1, juce::roundToInt ((float) area.getHeight() * scale)), true);
        juce::Graphics still (image);
        still.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (scale));
        paintStill (still);
        drawnArea = area;
        drawnScale = scale;
        drawnKey = key;
    }
    g.drawImage (image, area.toFloat());
}
} // namespace ui
