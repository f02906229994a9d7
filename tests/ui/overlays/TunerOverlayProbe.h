#pragma once

#include "ui/overlays/TunerOverlay.h"

namespace ui
{
/** Sets and reads the reading the tuner overlay shows and reaches the controls a player clicks. */
struct TunerOverlayProbe
{
    TunerOverlay& overlay;

    rig::Tuner::Reading& reading() { return overlay.reading; }
    float& strobePhase() { return overlay.strobePhase; }
    juce::TextButton& closeButton() { return overlay.closeButton; }
    juce::TextButton& muteButton() { return overlay.muteButton; }
    juce::Slider& referenceSlider() { return overlay.referenceSlider; }
    juce::Label& referenceLabel() { return overlay.referenceLabel; }
    juce::Rectangle<int> panelArea() const { return overlay.panelArea; }
};
} // namespace ui
