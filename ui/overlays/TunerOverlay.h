#pragma once

#include "platform/TickTimer.h"
#include "rig/dsp/Tuner.h"
#include "ui/widgets/CoveredPicture.h"
#include "ui/widgets/ShownAreas.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/**
    The tuner: a full-window panel over the main view and the stage view. While visible it reads the
    tuner thirty times a second, repaints only the parts whose reading changed, and shows the nearest note with its octave, a strobe band for the
    last five cents, a needle scale for fifty, flat and sharp arrows and the reading as text; below them the
    A4 reference, the output mute while tuning and "Fechar". It never shows or hides itself: its owner shows
    it while the tuner's open flag is set, and "Fechar" only clears that flag. Its controls carry the component
    IDs "close", "mute", "reference" and "referenceLabel". Message thread.
*/
class TunerOverlay : public juce::Component,
                     private platform::TickTimer
{
public:
    /** The overlay of `tuner`, which keeps its reference and mute in `settings`; closing it is told to the
        listeners of `processorChanges`, the processor. */
    TunerOverlay (rig::Tuner& tuner, juce::PropertiesFile& settings, juce::ChangeBroadcaster& processorChanges);
    ~TunerOverlay() override;

    /** Runs the 30 Hz timer exactly while the overlay is visible. */
    void visibilityChanged() override;
    /** Shows the overlay opaque over a picture of what it covers; shown already, takes the picture again. */
    void showOver();
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** One tick: a new reading, the strobe's step, the mute button following the tuner's flag, and a repaint of
        the parts that show something else now. */
    void timerCallback() override;

private:
    friend struct TunerOverlayProbe; // the tests show readings no sound gives exactly and step the strobe by them

    /** The strobe's phase after one tick showing `r`: it drifts 0.65 px per cent (sharp to the right), at most
        as fast as at 50 cents, and stands still under 0.1 cent or without a pitch. In [0, 28). */
    static float nextStrobePhase (float phase, const rig::Tuner::Reading& r);
    /** The reading's colour: faint without a pitch, green in tune (under 1 cent), orange under 10, else red. */
    static juce::Colour stateColour (const rig::Tuner::Reading& r);

    /** The parts of the panel that follow the reading, each repainted on its own. */
    enum ShownPart
    {
        notePart,
        finePart,
        coarsePart,
        readoutPart
    };

    /** Where the panel's rows lie, worked out by `resized`. */
    struct Rows
    {
        juce::Rectangle<int> inner, note, meter, readout;
        int fineTop = 0, fineHeight = 0, coarseTop = 0, coarseHeight = 0;
    };

    /** The area `part` covers and what it shows of the current reading, as a key for `shown`. */
    juce::Rectangle<int> partArea (ShownPart part) const;
    juce::String partKey (ShownPart part) const;
    void paintNote (juce::Graphics& g, juce::Rectangle<int> inner, juce::Rectangle<int> noteArea) const;
    /** The strobe band with its fine scale. */
    void paintFineRow (juce::Graphics& g, juce::Rectangle<int> inner, juce::Rectangle<int> meter, int top, int rowHeight) const;
    void paintCoarseRow (juce::Graphics& g, juce::Rectangle<int> inner, juce::Rectangle<int> meter, int top, int rowHeight) const;
    void paintReadout (juce::Graphics& g, juce::Rectangle<int> area) const;

    rig::Tuner& tuner;
    juce::PropertiesFile& settings;
    juce::ChangeBroadcaster& processorChanges;
    rig::Tuner::Reading reading;
    float strobePhase = 0.0f;
    juce::TextButton closeButton;
    juce::TextButton muteButton;
    juce::Slider referenceSlider;
    juce::Label referenceLabel;
    juce::Rectangle<int> panelArea;
    Rows rows;
    ShownAreas shown;
    CoveredPicture covered;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerOverlay)
};
} // namespace ui
