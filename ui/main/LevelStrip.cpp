/*
 * Draws the input or output side's level meters, routing line and gain knob, repainting as little
 * as it can. A timer calls refresh, which reduces the current readings to the look they would give
 * and compares it with the look paint last recorded; only meters that differ are invalidated.
 * Measuring and drawing both take their geometry from columnIn and their scale from meterFraction,
 * so a change to one drawing rule must be made in lookOf and paintBar alike. The gain text is the
 * exception: it follows the knob's own change callback.
 */
#include "ui/main/LevelStrip.h"

#include "app/meters/Meters.h"
#include "app/road/AudioRoad.h"
#include "services/audio/session/AudioSession.h"
#include "ui/look/Colours.h"
#include "ui/widgets/MeterBar.h"
#include "ui/widgets/Refreshing.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/look/Skin.h"
#include "ui/text/Translation.h"

#include <array>
#include <cmath>

namespace ui
{
namespace
{
constexpr int refreshHz = 30;
// How long the value bubble stays after the pointer rests on the knob.
constexpr int popupHoverMs = 2000;

using meterColours::amber, meterColours::green, meterColours::red, meterColours::yellowGreen;
const juce::Colour& edge = colours::hairline;
constexpr float columnWidth = 10.0f;

// The centre is a fraction of the column's height on meterFraction's scale: 4/7 is -18 dB, 6/7 is
// -6 dB and 83/84 is -0.5 dB. The top segment's centre lies half a segment below 1, so a short
// column has no red one: with 30 segments it is 29.5/30 = 0.983, still amber.
juce::Colour segmentColour (float centre)
{
    if (centre >= 83.0f / 84.0f)
        return red;
    if (centre >= 6.0f / 7.0f)
        return amber;
    if (centre >= 4.0f / 7.0f)
        return yellowGreen;
    return green;
}

/** Where a meter's parts sit in its slot. */
struct Column
{
    juce::Rectangle<int> labelRow, readoutRow;
    float x = 0.0f, top = 0.0f, height = 0.0f;
    int segments = 1;

    float bottom() const { return top + height; }
};

// Cuts the label from the top, then the readout and a gap from the bottom, and leaves the rest to
// the column. An unlabelled slot 18 wide and 200 high at y 0 gives top 2, height 200 - 20 - 8 - 4
// = 168, x offset 4 and 168 / 3 = 56 segments.
Column columnIn (juce::Rectangle<int> slot, bool labelled)
{
    Column c;
    if (labelled)
        c.labelRow = slot.removeFromTop (std::min (14, slot.getHeight()));
    const int columnTop = slot.getY() + 2;
    c.readoutRow = slot.removeFromBottom (std::min (slot.getHeight(), 20));
    slot.removeFromBottom (std::min (slot.getHeight(), 8));
    c.height = (float) std::max (0, slot.getHeight() - 4);
    c.top = (float) columnTop;
    c.x = (float) slot.getX() + (float) (slot.getWidth() - (int) columnWidth) / 2.0f;
    // At least one segment even in a slot with no height, because the callers divide by this
    // count.
    c.segments = std::max (1, (int) (c.height / 3.0f));
    return c;
}

juce::String readoutText (float peak)
{
    return peak <= -99.0f ? juce::String ("-inf") : juce::String (peak, 1);
}
} // namespace

bool LevelStrip::BarLook::operator== (const BarLook& other) const
{
    return label == other.label && litSegments == other.litSegments && holdQuarterPixels == other.holdQuarterPixels
           && holdRed == other.holdRed && readout == other.readout && clip == other.clip;
}

// Maps decibels to a height in seven equal steps, one between each pair of neighbouring knots, so
// the loud end gets more room per decibel. For -15 dB the pair is -18 and -12: within is 0.5 and
// the result (4 + 0.5) / 7 = 0.64.
float meterFraction (float levelDb)
{
    static constexpr std::array<float, 8> knots { -60.0f, -48.0f, -36.0f, -24.0f, -18.0f, -12.0f, -6.0f, 0.0f };
    // Written as a negated comparison so that a NaN level also ends here and reads as an empty
    // meter.
    if (! (levelDb > knots.front()))
        return 0.0f;
    if (levelDb >= knots.back())
        return 1.0f;
    for (size_t i = 1; i < knots.size(); ++i)
        if (levelDb <= knots[i])
        {
            const float within = (levelDb - knots[i - 1]) / (knots[i] - knots[i - 1]);
            return ((float) (i - 1) + within) / 7.0f;
        }
    return 1.0f;
}

LevelStrip::LevelStrip (const tv::Meters& m, const tv::AudioRoad& r, juce::AudioProcessorValueTreeState& parameters, Kind k,
                        services::AudioSession* s)
    : meters (m), road (r), kind (k), session (s)
{
    gainKnob.setComponentID ("knob.gain");
    gainKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    gainKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    gainKnob.setDoubleClickReturnValue (true, 0.0);
    // The strip itself paints the gain text under the knob, so a turn must repaint the knob's area
    // and not just the knob.
    gainKnob.onValueChange = [this] { repaint (knobArea.getIntersection (getLocalBounds())); };
    addAndMakeVisible (gainKnob);

    const auto* id = kind == input ? "in_gain" : "out_gain";
    // With no such parameter the knob stays unattached, and its value reaches no parameter.
    if (parameters.getParameter (id) != nullptr)
        gainAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters, id, gainKnob);
    gainKnob.setTooltip (tr (kind == output ? "Volume de saida para os fones e a mesa"
                                            : "Ganho de entrada do Tarvolen (o GAIN da interface vem antes)"));
    startTimerHz (refreshHz);
}

// Runs again at each change of parent, since the bubble's parent is not known in the constructor
// and may later be another view.
void LevelStrip::parentHierarchyChanged()
{
    // The knob's value bubble is drawn inside the view that holds the strip, where the editor's tooltip comes in
    // front of it. A bubble of its own on the desktop stays above every window of the program, the tooltip
    // included, and where the desktop has no compositor it shows as an opaque square.
    gainKnob.setPopupDisplayEnabled (true, true, getParentComponent(), popupHoverMs);
}

LevelStrip::~LevelStrip()
{
    stopTimer();
    gainAttachment.reset(); // before the knob it is attached to
}

// Takes one reading of the meters and returns at least one bar, which barSlot's division relies
// on. The input's bar has an empty label and so gets no label row. Mono output shows the louder
// side: -12 and -9 dB give one bar at -9.
std::vector<LevelStrip::Bar> LevelStrip::bars() const
{
    if (kind == input)
        return { { {}, meters.level (tv::Meters::inputMeter), meters.hold (tv::Meters::inputMeter), meters.isInputClipping() } };

    const float levelL = meters.level (tv::Meters::outputLeftMeter), levelR = meters.level (tv::Meters::outputRightMeter);
    const float holdL = meters.hold (tv::Meters::outputLeftMeter), holdR = meters.hold (tv::Meters::outputRightMeter);
    if (road.isMonoOutput())
        return { { "M", std::max (levelL, levelR), std::max (holdL, holdR), meters.isOutputClipping() } };
    // The clip light is shared; the side whose hold reached full scale is the one that clipped.
    const auto clipped = [this] (float held) { return meters.isOutputClipping() && held >= -0.05f; };
    // With the shared light on and holds of -0.02 and -3 dB, only the left bar shows the clip.
    return { { "L", levelL, holdL, clipped (holdL) }, { "R", levelR, holdR, clipped (holdR) } };
}

LevelStrip::Routing LevelStrip::routing() const
{
    auto* device = session != nullptr ? session->runningDevice() : nullptr;
    if (device == nullptr)
        return {};
    // The first active input channel counting from 0, or -1 when none is active, which routingText
    // words as no input.
    if (kind == input)
        return { device->getActiveInputChannels().findNextSetBit (0), false };
    return { session->interfaceChoices().selectedOutputPair(), road.isMonoOutput() };
}

// Turns the zero-based routing into the numbers a user sees: input channel 0 becomes 1, and output
// pair 1 becomes 3/4. The no-device case is tested before the sign, so it gets its own text
// instead of the one for no channel.
juce::String LevelStrip::routingText (Routing shown) const
{
    juce::String text;
    if (shown.channel == Routing::noDevice)
        text = tr (kind == input ? "Entrada" : "Saidas 1/2");
    else if (kind == input)
        text = shown.channel >= 0 ? tr ("Entrada") + " " + juce::String (shown.channel + 1) : tr ("Sem entrada");
    else
        text = shown.channel >= 0 ? tr ("Saidas") + " " + juce::String (2 * shown.channel + 1) + "/" + juce::String (2 * shown.channel + 2)
                                        + (shown.mono ? " M" : "")
                                  : tr ("Sem saida");
    return upper (text);
}

juce::String LevelStrip::gainText (double valueDb)
{
    return (valueDb > 0.0 ? "+" : "") + juce::String (valueDb, 1) + " dB";
}

// The 40 pixels above the meters are the room for the title and routing rows that the paint
// methods place; the 72 below hold the knob, its caption and the gain text.
void LevelStrip::resized()
{
    const auto inner = juce::Rectangle<int> (8, 12, std::max (0, getWidth() - 16), std::max (0, getHeight() - 24));
    auto rest = inner;
    knobArea = rest.removeFromBottom (std::min (inner.getHeight(), 72));
    rest.removeFromTop (40);
    meterArea = rest;

    const int k = juce::jlimit (4, 42, knobArea.getHeight());
    // The knob keeps its 38 pixels and moves up when its area is short: a height of 72 puts it 4
    // below the area's top, a height of 30 puts it 2 above.
    gainKnob.setBounds (8 + (inner.getWidth() - 38) / 2, knobArea.getY() + 4 - (42 - k) / 2, 38, 38);
}

void LevelStrip::timerCallback()
{
    refresh();
}

void LevelStrip::setRefreshing (bool shouldRefresh)
{
    setTimerRefreshing (*this, shouldRefresh, refreshHz, [this] { refresh(); });
}

// Slots are whole pixels, so a remainder stays unused at the right: 35 pixels for two bars gives
// 17 each.
juce::Rectangle<int> LevelStrip::barSlot (size_t index, size_t count) const
{
    const int slotWidth = meterArea.getWidth() / (int) count;
    return { meterArea.getX() + (int) index * slotWidth, meterArea.getY(), slotWidth, meterArea.getHeight() };
}

// Predicts what paintBar would draw, rounded so that movement too small to matter compares equal.
// The loop uses paintBar's own test for a lit segment: at -18 dB the fraction is 4/7, which lights
// 32 of 56.
LevelStrip::BarLook LevelStrip::lookOf (const Bar& bar, juce::Rectangle<int> slot) const
{
    const auto column = columnIn (slot, bar.label.isNotEmpty());
    BarLook look;
    look.label = bar.label;
    const float lit = meterFraction (bar.level);
    while (look.litSegments < column.segments && lit > (float) look.litSegments / (float) column.segments)
        ++look.litSegments;
    if (const float held = meterFraction (bar.peak); held > 0.0f)
    {
        // The hold line's height is kept in quarter pixels, so a slowly falling hold does not
        // repaint for every tiny step.
        look.holdQuarterPixels = juce::roundToInt (4.0f * (column.bottom() - column.height * held));
        look.holdRed = bar.peak >= -0.5f;
    }
    look.readout = readoutText (bar.peak);
    look.clip = bar.clip;
    return look;
}

void LevelStrip::refresh()
{
    const auto shown = bars();
    // The count is compared first, which keeps drawnBars[i] below in range. An empty drawnRouting
    // differs from every routing, so it also leads to a full repaint.
    if (shown.size() != drawnBars.size() || routing() != drawnRouting)
    {
        repaint();
        return;
    }
    for (size_t i = 0; i < shown.size(); ++i)
    {
        const auto slot = barSlot (i, shown.size());
        if (lookOf (shown[i], slot) != drawnBars[i])
            repaint (slot);
    }
}

// Draws only what depends on the size, the side and the language; readings, routing and gain
// belong in paint.
void LevelStrip::paintStill (juce::Graphics& g) const
{
    const int w = getWidth(), h = getHeight();
    const auto inner = juce::Rectangle<int> (8, 12, std::max (0, w - 16), std::max (0, h - 24));
    skin::panel (g, getLocalBounds().toFloat(), 0.0f);
    g.setColour (edge);
    g.fillRect (kind == input ? w - 1 : 0, 0, 1, h);
    g.setColour (colours::dim);
    g.setFont (labelFont (9.5f));
    g.drawText (tr (kind == input ? "ENTRADA" : "SAIDA"), inner.withHeight (std::min (inner.getHeight(), 16)),
                juce::Justification::centred, true);

    if (knobArea.getWidth() > 0)
    {
        g.setColour (edge);
        g.fillRect (knobArea.withHeight (1));
    }
    // The rows below the knob fill its 72 pixels: 46 to here, 12 for the caption, then 14 for the
    // gain text that paint adds.
    auto caption = knobArea.withTrimmedTop (46);
    g.setColour (colours::dim);
    g.setFont (labelFont (9.0f));
    g.drawText (tr (kind == input ? "GANHO" : "VOLUME"), caption.removeFromTop (std::min (caption.getHeight(), 12)),
                juce::Justification::centred, false);
}

void LevelStrip::paint (juce::Graphics& g)
{
    backdrop.draw (g, getLocalBounds(), {}, [this] (juce::Graphics& still) { paintStill (still); });

    const auto inner = juce::Rectangle<int> (8, 12, std::max (0, getWidth() - 16), std::max (0, getHeight() - 24));
    auto head = inner;
    head.removeFromTop (std::min (inner.getHeight(), 16));
    g.setColour (colours::hint);
    g.setFont (monoFont (9.5f, false));
    const auto routingRow = head.removeFromTop (std::min (head.getHeight(), 14));
    // The routing is recorded only when its row is being painted. Otherwise repainting a single
    // meter would mark a new routing as drawn, and refresh would never show it.
    if (g.clipRegionIntersects (routingRow))
    {
        drawnRouting = routing();
        g.drawText (routingText (*drawnRouting), routingRow, juce::Justification::centred, true);
    }

    // One set of readings serves both the drawing and the record below, so the two agree. The name
    // hides the member meters for the rest of the method.
    const auto meters = bars();
    if (drawnBars.size() != meters.size())
    {
        drawnBars.assign (meters.size(), {}); // a changed count repaints the whole strip
        // This paint may cover just part of the strip, so the routing recorded above is dropped to
        // make the next refresh repaint it all.
        drawnRouting.reset();
    }
    for (size_t i = 0; i < meters.size(); ++i)
    {
        const auto slot = barSlot (i, meters.size());
        // A meter outside the clip keeps its old record, so refresh can still see that it is out
        // of date.
        if (! g.clipRegionIntersects (slot))
            continue;
        paintBar (g, meters[i], slot, meters.size() == 1);
        // After a partial paint the next refresh repaints the meter whole.
        drawnBars[i] = g.getClipBounds().contains (slot) ? lookOf (meters[i], slot) : BarLook {};
    }

    // Skips the caption row that paintStill drew; both must use the same offsets or the texts
    // overlap.
    auto caption = knobArea.withTrimmedTop (46);
    caption.removeFromTop (std::min (caption.getHeight(), 12));
    g.setColour (colours::amberText);
    g.setFont (monoFont (10.5f, true));
    g.drawText (gainText (gainKnob.getValue()), caption.removeFromTop (std::min (caption.getHeight(), 14)),
                juce::Justification::centred, false);
}

void LevelStrip::paintBar (juce::Graphics& g, const Bar& bar, juce::Rectangle<int> slot, bool single) const
{
    const auto column = columnIn (slot, bar.label.isNotEmpty());
    if (bar.label.isNotEmpty())
    {
        g.setColour (colours::dim);
        g.setFont (labelFont (9.0f));
        g.drawText (bar.label, column.labelRow, juce::Justification::centred, false);
    }
    const auto readoutRow = column.readoutRow;
    const float x = column.x, columnHeight = column.height, bottom = column.bottom();
    skin::inset (g, { x - 2.0f, column.top - 2.0f, columnWidth + 4.0f, columnHeight + 4.0f }, 4.0f);

    const int segments = column.segments;
    const float lit = meterFraction (bar.level);
    for (int k = 0; k < segments; ++k)
    {
        // The colour comes from the segment's place, not from the level, so low segments stay
        // green under a loud signal. Unlit ones show the same colour faintly.
        const auto colour = segmentColour (((float) k + 0.5f) / (float) segments);
        g.setColour (lit > (float) k / (float) segments ? colour : colour.withAlpha ((juce::uint8) 0x14));
        // Segments stand on a 3 pixel pitch, 2 drawn and 1 empty: the lowest starts 2 above the
        // bottom, the next 5.
        g.fillRect (x, bottom - (float) (3 * (k + 1) - 1), columnWidth, 2.0f);
    }

    // No hold line at -60 dB or below, where the fraction is 0. The red limit must match holdRed
    // in lookOf, or a colour change could go unpainted.
    if (const float held = meterFraction (bar.peak); held > 0.0f)
    {
        g.setColour (bar.peak >= -0.5f ? red : colours::peakHold);
        g.fillRect (x, bottom - columnHeight * held - 1.0f, columnWidth, 2.0f);
    }

    const auto box = juce::Rectangle<float> ((float) (std::min (readoutRow.getWidth(), 48) - 2), 20.0f)
                         .withCentre (readoutRow.toFloat().getCentre());
    skin::inset (g, box, 5.0f);
    g.setColour (bar.clip ? red : colours::text);
    // Two bars share the width, so their readouts take the smaller font.
    g.setFont (monoFont (single ? 12.0f : 10.5f, true));
    g.drawText (readoutText (bar.peak), box, juce::Justification::centred, false);
}
} // namespace ui
