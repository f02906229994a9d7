#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/**
    A picture of what an overlay covers in its parent: the parent's own paint and the children beneath the
    overlay, at the scale they are shown at, under the overlay's dimming. Drawn as the overlay's background it
    makes the overlay opaque, so nothing beneath repaints while it is up. Taken as the overlay opens and again when what lies beneath is
    laid out anew; dropped as it hides, since the view beneath moves on. Message thread.
*/
class CoveredPicture
{
public:
    /** `dimming` is laid over what the overlay covers, into the picture or, without one, on every paint. */
    explicit CoveredPicture (juce::Colour dimming);

    /** Pictures what lies under `overlay` and makes `overlay` opaque; without a parent or an area, forgets. */
    void take (juce::Component& overlay);

    /** Drops the picture and makes `overlay` see-through again. */
    void forget (juce::Component& overlay);

    /** Draws the dimmed picture over `area` or, without a picture, the dimming alone. */
    void draw (juce::Graphics& g, juce::Rectangle<int> area) const;

private:
    juce::Colour dimming;
    juce::Image picture;
};
} // namespace ui
