/*
 * Paints the parent and the siblings below an overlay into an image with the dimming on top.
 * `take` and `forget` change the picture and the overlay's opaque flag together, and `draw` copes
 * with either state.
 */
#include "ui/widgets/CoveredPicture.h"

namespace ui
{
CoveredPicture::CoveredPicture (juce::Colour d) : dimming (d) {}

void CoveredPicture::take (juce::Component& overlay)
{
    auto* parent = overlay.getParentComponent();
    const auto area = overlay.getBounds();
    if (parent == nullptr || area.isEmpty())
    {
        forget (overlay);
        return;
    }
    const float scale = juce::Component::getApproximateScaleFactorForComponent (&overlay);
    picture = juce::Image (juce::Image::RGB, juce::jmax (1, juce::roundToInt ((float) area.getWidth() * scale)),
                           juce::jmax (1, juce::roundToInt ((float) area.getHeight() * scale)), true);
    juce::Graphics g (picture);
    // Maps parent coordinates to the image: with the overlay at (40, 20), that point lands on
    // pixel (0, 0).
    g.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (scale));
    parent->paint (g);
    // Only the siblings beneath: those above the overlay are not covered by it.
    for (auto* child : parent->getChildren())
    {
        // JUCE lists children from back to front, so the loop can end at the overlay.
        if (child == &overlay)
            break;
        if (! child->isVisible())
            continue;
        // Undoes the clip and origin after each child, so the next one starts from parent
        // coordinates again.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (child->getBounds());
        g.setOrigin (child->getPosition());
        child->paintEntireComponent (g, false);
    }
    g.fillAll (dimming);
    // An opaque component must fill its whole area, which the picture now does for the overlay.
    overlay.setOpaque (true);
    overlay.repaint();
}

void CoveredPicture::forget (juce::Component& overlay)
{
    picture = {};
    overlay.setOpaque (false);
}

void CoveredPicture::draw (juce::Graphics& g, juce::Rectangle<int> area) const
{
    if (picture.isValid())
        g.drawImage (picture, area.toFloat());
    else
        g.fillAll (dimming);
}
} // namespace ui
