#pragma once

#include "ui/overlays/TunerOverlay.h"

namespace ui
{
/** Sets and reads the reading the tuner overlay shows, reads its strobe's step and its colours, and reaches the
    controls a player clicks. */
struct TunerOverlayProbe
{
    TunerOverlay& overlay;

    /** The strobe's phase after one tick showing `r`. */
    static float nextStrobePhase (float phase, const rig::Tuner::Reading& r) { return TunerOverlay::nextStrobePhase (phase, r); }
    /** The reading's colour. */
    static juce::Colour stateColour (const rig::Tuner::Reading& r) { return TunerOverlay::stateColour (r); }

    rig::Tuner::Reading& reading() { return overlay.reading; }
    float& strobePhase() { return overlay.strobePhase; }
    juce::TextButton& closeButton() { return overlay.closeButton; }
    juce::TextButton& muteButton() { return overlay.muteButton; }
    juce::Slider& referenceSlider() { return overlay.referenceSlider; }
    juce::Label& referenceLabel() { return overlay.referenceLabel; }
    juce::Rectangle<int> panelArea() const { return overlay.panelArea; }
};
} // namespace ui
