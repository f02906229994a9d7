#pragma once

#include "platform/TickTimer.h"
#include "ui/widgets/Backdrop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <vector>

namespace services
{
class AudioSession;
} // namespace services

namespace tv
{
class AudioRoad;
class Meters;
} // namespace tv

namespace ui
{
/** Fraction of a vertical meter's height for a level in dB: piecewise linear through -60, -48, -36, -24, -18,
    -12, -6 and 0 dB at sevenths (-18 dB sits at 4/7), 0 at or below -60 dB and 1 at or above 0 dB. */
float meterFraction (float levelDb);

/**
    One side of the upper band: the input strip (title, where the signal comes from, one meter, input gain) or
    the output strip (where it goes, the L and R meters or one mono meter, output volume). Each meter is a
    column of LED segments with a peak-hold mark and a peak readout that turns red when that side clipped.
    Its 30 Hz refresh repaints only the meters whose picture changed since they were last drawn, and nothing
    while the strip is covered (`setRefreshing`). Message thread.
*/
class LevelStrip : public juce::Component,
                   private platform::TickTimer
{
public:
    enum Kind : int
    {
        input = 0,
        output = 1
    };

    /** One meter as painted: its label (empty for the input), level and held peak in dB, and its clip flag. */
    struct Bar
    {
        juce::String label;
        float level = -100.0f;
        float peak = -100.0f;
        bool clip = false;
    };

    /** A strip of `meters` whose knob is the gain parameter of its side in `parameters`; the output side shows
        one meter while `road` sums to mono. `session`, when the application has one, names the channels. */
    LevelStrip (const tv::Meters& meters, const tv::AudioRoad& road, juce::AudioProcessorValueTreeState& parameters,
                Kind kind, services::AudioSession* session = nullptr);
    ~LevelStrip() override;


    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    /** Runs or stops the 30 Hz refresh; the main view stops it while an opaque overlay covers the strip. A
        restart repaints whatever changed meanwhile. */
    void setRefreshing (bool shouldRefresh);
    /** Repaints the meters and the routing line whose picture differs from what was last drawn. */
    void refresh();

private:
    /** The knob's value as its caption shows it: "+2.5 dB", "0.0 dB", "-3.0 dB". */
    static juce::String gainText (double valueDb);
    /** What one meter's paint shows, reduced to what changes its pixels: lit segments, the hold mark's place
        and colour, and the readout. */
    struct BarLook
    {
        juce::String label;
        int litSegments = 0;
        int holdQuarterPixels = -1;
        bool holdRed = false;
        juce::String readout;
        bool clip = false;

        bool operator== (const BarLook& other) const;
        bool operator!= (const BarLook& other) const { return ! operator== (other); }
    };

    void timerCallback() override;
    /** The meters the next paint shows. */
    std::vector<Bar> bars() const;
    /** What the line under the title shows before it is put in words, cheap to read at every refresh: the input
        channel or the output pair (-1 for none, `noDevice` without a running device) and the mono sum. */
    struct Routing
    {
        static constexpr int noDevice = -2;
        int channel = noDevice;
        bool mono = false;
        bool operator== (const Routing&) const = default;
    };
    Routing routing() const;
    /** The line under the title: the input channel or the output pair, in capitals. */
    juce::String routingText() const { return routingText (routing()); }
    juce::String routingText (Routing shown) const;
    juce::Rectangle<int> barSlot (size_t index, size_t count) const;
    BarLook lookOf (const Bar& bar, juce::Rectangle<int> slot) const;
    void paintBar (juce::Graphics& g, const Bar& bar, juce::Rectangle<int> slot, bool single) const;
    /** The panel, its edge, the title and the knob's caption: what no reading changes. */
    void paintStill (juce::Graphics& g) const;

    const tv::Meters& meters;
    const tv::AudioRoad& road;
    const Kind kind;
    services::AudioSession* const session;
    juce::Slider gainKnob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> gainAttachment;
    juce::Rectangle<int> meterArea;
    juce::Rectangle<int> knobArea;
    Backdrop backdrop;
    std::vector<BarLook> drawnBars;
    std::optional<Routing> drawnRouting; // none: the line is drawn at the next refresh

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelStrip)
};
} // namespace ui
