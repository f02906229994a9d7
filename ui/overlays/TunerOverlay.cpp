/*
 * Shows the tuner screen: while it is visible, a 30 Hz timer takes a reading and the screen paints
 * the note, a fine strobe scale, a coarse scale and a numeric readout from it. Each tick builds an
 * area and a text key for every part and hands them to shown, and paint() reports the same pairs
 * as drawn, so only parts with a new key need repainting. A key must therefore hold whatever its
 * part takes from the reading. resized() works out the rows that partArea() and the paint methods
 * share. The close button only marks the tuner closed and sends a change message; it does not hide
 * the screen itself.
 */
#include "ui/overlays/TunerOverlay.h"

#include "services/settings/AppSettings.h"
#include "ui/look/Colours.h"
#include "ui/look/Icons.h"
#include "ui/text/Translation.h"
#include "ui/widgets/SettledButtons.h"

#include <cmath>

namespace ui
{
namespace
{
using colours::green;
// The shade between green and red, used by stateColour() from 1 up to just under 10 cents off.
const juce::Colour& orange = colours::nearlyInTune;

// Distance in pixels from one strobe bar to the next. A bar fills 14 of the 28, so bars and gaps
// are equally wide.
constexpr float strobePeriod = 28.0f;
constexpr float strobeBarWidth = 14.0f;
// Shift of the strobe per cent and tick: at 10 cents sharp the bars move 6.5 px a tick, about 195
// px a second at 30 Hz.
constexpr float strobePixelsPerCent = 0.65f;

// The limit of 1 cent is the same as the one for green in stateColour(). Keep them equal, or the
// arrows could go out while the colour still says off.
bool inTune (const rig::Tuner::Reading& r)
{
    return r.valid && std::abs (r.cents) < 1.0f;
}

/** A row's title over its range, at the left of the row. */
void paintRowLabel (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& title, const juce::String& subtitle)
{
    // The title gives way in a low row and the subtitle starts right under it: in a row 10 px high
    // the subtitle begins at 10, not 14.
    const int titleHeight = juce::jmin (r.getHeight(), 14);
    g.setColour (colours::dim);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (title, r.withHeight (titleHeight), juce::Justification::centredLeft);
    g.setColour (colours::faint);
    g.setFont (juce::Font (11.0f, juce::Font::plain));
    g.drawText (subtitle, r.withY (r.getY() + titleHeight).withHeight (14), juce::Justification::centredLeft);
}

void fillTriangle (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    juce::Path p;
    p.addTriangle (a, b, c);
    g.fillPath (p);
}
} // namespace

TunerOverlay::TunerOverlay (rig::Tuner& t, juce::PropertiesFile& s, juce::ChangeBroadcaster& changes)
    : tuner (t), settings (s), processorChanges (changes), covered (colours::backdrop)
{

    closeButton.setButtonText (tr ("Fechar"));
    // The open flag is cleared before the message goes out, so a listener that reads the tuner
    // finds it closed already. The message itself is delivered asynchronously.
    closeButton.onClick = [this] {
        tuner.setOpen (false);
        processorChanges.sendChangeMessage();
    };

    muteButton.setButtonText (tr ("Saida muda"));
    // Lets a click flip the button before onClick runs, so the handler below reads the new state.
    muteButton.setClickingTogglesState (true);
    muteButton.setToggleState (tuner.mutesOutput(), juce::dontSendNotification);
    muteButton.onClick = [this] {
        const bool mute = muteButton.getToggleState();
        // The tuner takes the change at once; the settings file is written straight away so the
        // choice is there at the next start.
        tuner.setMutesOutput (mute);
        settings.setValue (services::settingKeys::tunerMute, mute);
        settings.saveIfNeeded();
    };

    referenceSlider.setSliderStyle (juce::Slider::IncDecButtons);
    // The range must come before setValue(), which limits the value to it; a slider starts out
    // with 0 to 10 and would cut 440 down. The step of 1 allows whole hertz only.
    referenceSlider.setRange (430.0, 450.0, 1.0);
    referenceSlider.setTextValueSuffix (" Hz");
    // Set without notification, so opening the screen does not write the settings.
    referenceSlider.setValue (tuner.reference(), juce::dontSendNotification);
    referenceSlider.onValueChange = [this] {
        const double hz = referenceSlider.getValue();
        tuner.setReference ((float) hz);
        settings.setValue (services::settingKeys::tunerReference, hz);
        settings.saveIfNeeded();
    };

    referenceLabel.setText (tr ("Referencia A4"), juce::dontSendNotification);
    referenceLabel.setColour (juce::Label::textColourId, colours::dim);
    referenceLabel.setJustificationType (juce::Justification::centredRight);

    closeButton.setComponentID ("close");
    muteButton.setComponentID ("mute");
    referenceSlider.setComponentID ("reference");
    referenceLabel.setComponentID ("referenceLabel");
    for (auto* control : std::initializer_list<juce::Component*> { &closeButton, &muteButton, &referenceSlider, &referenceLabel })
        addAndMakeVisible (control);
}

TunerOverlay::~TunerOverlay() = default;

void TunerOverlay::visibilityChanged()
{
    if (isVisible())
    {
        // Cleared before the timer starts, so the first tick does not compare its keys with those
        // of an earlier showing.
        shown.forget();
        startTimerHz (30);
    }
    else
    {
        // No reading is analysed for a hidden screen.
        stopTimer();
        settleButtonsIn (*this); // "Fechar" hides the screen it stands in
        covered.forget (*this);
    }
}

void TunerOverlay::showOver()
{
    // Taken first, while the screen is still hidden, so that what lies beneath can be drawn behind
    // the panel.
    covered.take (*this);
    setVisible (true);
}

void TunerOverlay::timerCallback()
{
    // The reference is read on every tick, so a new slider value counts from the next reading on.
    reading = tuner.analyse (tuner.reference());
    // Must come before the keys are built: the fine row's key contains the phase, and the moving
    // bars are repainted because it changes.
    strobePhase = nextStrobePhase (strobePhase, reading);
    // The button follows the tuner, so a mute changed elsewhere shows here within a tick. No
    // notification, or the handler would save it again.
    muteButton.setToggleState (tuner.mutesOutput(), juce::dontSendNotification);
    for (const auto part : { notePart, finePart, coarsePart, readoutPart })
        shown.update (*this, part, partArea (part), partKey (part));
}

juce::Rectangle<int> TunerOverlay::partArea (ShownPart part) const
{
    const auto& m = rows.meter;
    switch (part)
    {
        // The whole width of the row, as the arrows and the octave number stand well away from the
        // name.
        case notePart: return rows.note;
        // The band's centre line reaches 8 px above it; the marker under it ends at the fine scale's ticks.
        case finePart: return { m.getX() - 8, m.getY() - 8, m.getWidth() + 16, m.getHeight() + 26 };
        // The needle is 8 px wide and may stand on either end of the scale.
        case coarsePart: return { m.getX() - 5, rows.coarseTop, rows.inner.getRight() - m.getX() + 10, rows.coarseHeight };
        case readoutPart: return rows.readout;
    }
    // Reached only for a value that is none of the four parts.
    return {};
}

juce::String TunerOverlay::partKey (ShownPart part) const
{
    // Without a reading all parts share one key, so they change once when the note is lost and
    // then stay still through the silence.
    if (! reading.valid)
        return "-";
    // Part of three keys because crossing a colour limit must repaint them even if nothing else
    // moved. The readout is drawn in one fixed colour and does without it.
    const auto colour = stateColour (reading).toString();
    switch (part)
    {
        case notePart:
        {
            // The arrow on the side the string is off to is lit, none while in tune.
            const int side = inTune (reading) ? 0 : (reading.cents > 0.0f) - (reading.cents < 0.0f);
            // The cents are left out on purpose: drifting from 3 to 4 cents sharp keeps the note,
            // colour and side, so the large name is not drawn again.
            return juce::String (reading.note) + colour + juce::String (side);
        }
        // Limited like the marker, which stops at the ends of the scale. The phase still changes
        // out there, so the strobe keeps moving.
        case finePart: return juce::String (strobePhase) + colour + juce::String (juce::jlimit (-5.0f, 5.0f, reading.cents));
        // Beyond 50 cents the needle rests at the end of the scale, so further drift gives the
        // same key.
        case coarsePart: return colour + juce::String (juce::jlimit (-50.0f, 50.0f, reading.cents));
        // Rounded to the decimals that paintReadout() prints: 82.411 and 82.414 both give 82.41,
        // and with equal cents there is nothing new to show. Change the decimals in both places.
        case readoutPart: return juce::String (reading.frequency, 2) + juce::String (reading.cents, 1);
    }
    return {};
}

float TunerOverlay::nextStrobePhase (float phase, const rig::Tuner::Reading& r)
{
    // Within 0.1 cent the bars stand still. Without a reading the phase is kept too, so the strobe
    // resumes where it stopped.
    if (! r.valid || std::abs (r.cents) < 0.1f)
        return phase;
    // 28000 is a whole number of periods that keeps the argument positive.
    return std::fmod (juce::jlimit (-50.0f, 50.0f, r.cents) * strobePixelsPerCent + phase + 28000.0f, strobePeriod);
}

juce::Colour TunerOverlay::stateColour (const rig::Tuner::Reading& r)
{
    if (! r.valid)
        return colours::faint;
    const float off = std::abs (r.cents);
    // The limits belong to the worse colour: 0.9 is green, 1.0 is orange and 10.0 is red. The sign
    // does not matter.
    return off < 1.0f ? green : off < 10.0f ? orange : colours::red;
}

void TunerOverlay::resized()
{
    const int width = getWidth(), height = getHeight();
    // The panel is at most 900 by 640 and centred: a window of 1000 by 800 puts it at x = 50, y =
    // 80.
    const int pw = juce::jmax (0, juce::jmin (width, 940) - 40);
    const int ph = juce::jmax (0, juce::jmin (height, 680) - 40);
    panelArea = { (width - pw) / 2, (height - ph) / 2, pw, ph };

    const int span = juce::jmax (ph - 60, 0);
    const int rowHeight = juce::jmin (span, 36);
    // The button row ends 30 px above the panel's bottom edge. With the panel at y = 80 and 640
    // high, span is 580, the row starts at 654 and ends at 690.
    juce::Rectangle<int> row (panelArea.getX() + 40, panelArea.getY() + span - rowHeight + 30, juce::jmax (pw - 80, 0), rowHeight);
    closeButton.setBounds (row.removeFromRight (110));
    row.removeFromRight (10);
    muteButton.setBounds (row.removeFromRight (130));
    // Taken from the left after the buttons took theirs from the right, so in a narrow panel the
    // reference controls are the ones that shrink.
    referenceLabel.setBounds (row.removeFromLeft (120));
    row.removeFromLeft (8);
    referenceSlider.setBounds (row.removeFromLeft (160));

    const juce::Rectangle<int> inner (panelArea.getX() + 40, panelArea.getY() + 30, juce::jmax (panelArea.getWidth() - 80, 0),
                                      juce::jmax (panelArea.getHeight() - 60, 0));
    const int headingHeight = juce::jmin (inner.getHeight(), 30);
    rows.inner = inner;
    rows.note = { inner.getX(), inner.getY() + headingHeight, inner.getWidth(), juce::jmin (inner.getHeight() - headingHeight, 170) };
    // rest is the height still free, and each row takes at most that, so upper rows keep their
    // size and lower ones shrink to nothing first. With an inner height of 580 the rows use 30 +
    // 170 + 14 + 106 + 78 + 34 = 432.
    int rest = inner.getHeight() - headingHeight - rows.note.getHeight();
    const int gap = juce::jmin (rest, 14);
    rest -= gap;
    rows.fineTop = rows.note.getBottom() + gap;
    rows.fineHeight = juce::jmin (rest, 106);
    const int labelWidth = juce::jmin (inner.getWidth(), 90);
    const int rightMargin = juce::jmin (inner.getWidth() - labelWidth, 90);
    // The meter lies inside the fine row, so its height is not taken off rest. The margins of 90
    // are worked out again in the paint methods and must stay equal there: an inner width of 820
    // leaves a meter of 640.
    rows.meter = { inner.getX() + labelWidth, rows.fineTop, inner.getWidth() - labelWidth - rightMargin, juce::jmin (rest, 40) };
    rest -= rows.fineHeight;
    rows.coarseTop = rows.fineTop + rows.fineHeight;
    rows.coarseHeight = juce::jmin (rest, 78);
    rest -= rows.coarseHeight;
    rows.readout = { inner.getX(), rows.coarseTop + rows.coarseHeight, inner.getWidth(), juce::jmin (rest, 34) };
}

void TunerOverlay::paint (juce::Graphics& g)
{
    // Drawn first, as the panel and everything else go on top of it.
    covered.draw (g, getLocalBounds());
    const auto panel = panelArea.toFloat();
    g.setColour (colours::panel);
    g.fillRoundedRectangle (panel, 18.0f);
    g.setColour (colours::line);
    g.drawRoundedRectangle (panel, 18.0f, 1.0f);

    const auto& inner = rows.inner;
    const int iconWidth = juce::jmin (inner.getWidth(), 30), headingHeight = juce::jmin (inner.getHeight(), 30);
    drawTunerIcon (g, inner.withSize (iconWidth, headingHeight).toFloat(), colours::dim, 2.0f);
    const int headingGap = juce::jmin (inner.getWidth() - iconWidth, 10);
    g.setColour (colours::dim);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (tr ("AFINADOR"), inner.withHeight (headingHeight).withTrimmedLeft (iconWidth + headingGap), juce::Justification::centredLeft);

    // A tick repaints the parts whose reading changed; the others are left out of the clip and not drawn.
    if (g.clipRegionIntersects (rows.note))
        paintNote (g, inner, rows.note);
    // The area starts 8 px higher than the row because the meter's centre line reaches that far
    // above it.
    if (g.clipRegionIntersects ({ inner.getX(), rows.fineTop - 8, inner.getWidth(), rows.fineHeight + 8 }))
        paintFineRow (g, inner, rows.meter, rows.fineTop, rows.fineHeight);
    if (g.clipRegionIntersects ({ inner.getX(), rows.coarseTop, inner.getWidth(), rows.coarseHeight + 16 }))
        paintCoarseRow (g, inner, rows.meter, rows.coarseTop, rows.coarseHeight);
    if (reading.valid)
        paintReadout (g, rows.readout);
    // The keys come from the same reading and phase that were just drawn, so the next tick
    // compares with what is on screen.
    for (const auto part : { notePart, finePart, coarsePart, readoutPart })
        shown.drew (g, part, partArea (part), partKey (part));
}

void TunerOverlay::paintNote (juce::Graphics& g, juce::Rectangle<int> inner, juce::Rectangle<int> noteArea) const
{
    // The prompt replaces the name, octave and arrows, since no note is known to place them by.
    if (! reading.valid)
    {
        g.setColour (colours::faint);
        g.setFont (juce::Font (30.0f, juce::Font::plain));
        g.drawText (tr ("Toque uma corda"), noteArea, juce::Justification::centred);
        return;
    }

    const bool tuned = inTune (reading);
    g.setColour (tuned ? green : colours::text);
    g.setFont (juce::Font (150.0f, juce::Font::bold));
    g.drawText (rig::Tuner::noteName (reading.note), noteArea, juce::Justification::centred);

    // Right of and below the name's centre, as octave numbers are written beside a note.
    const int half = inner.getWidth() / 2;
    g.setColour (colours::dim);
    g.setFont (juce::Font (30.0f, juce::Font::plain));
    // Integer division turns the note number into its octave: 69 / 12 - 1 is 4 and 40 / 12 - 1 is
    // 2.
    g.drawText (juce::String (reading.note / 12 - 1),
                juce::Rectangle<int> (inner.getX() + half + 95, noteArea.getY() + 90, juce::jmax (inner.getWidth() - half - 95, 0),
                                      juce::jmax (noteArea.getHeight() - 90, 0)),
                juce::Justification::topLeft);

    const juce::Point<float> centre ((float) inner.getX() + (float) half, (float) noteArea.getY() + (float) (noteArea.getHeight() / 2));
    const auto state = stateColour (reading);
    for (const float side : { -1.0f, 1.0f })
    {
        // The product is positive only on the side the string is off to. At 4 cents flat the left
        // arrow gets -4 * -1 = 4 and lights up, the right one gets -4 and stays faint.
        const bool lit = ! tuned && reading.cents * side > 0.0f;
        g.setColour (lit ? state : colours::faint);
        // The tip lies 330 px from the centre and the base 290, so both arrows point outwards.
        fillTriangle (g, { centre.x + side * 330.0f, centre.y }, { centre.x + side * 290.0f, centre.y - 24.0f },
                      { centre.x + side * 290.0f, centre.y + 24.0f });
    }
}

void TunerOverlay::paintFineRow (juce::Graphics& g, juce::Rectangle<int> inner, juce::Rectangle<int> meter, int top, int rowHeight) const
{
    const int labelWidth = juce::jmin (inner.getWidth(), 90);
    // The literal is split after the escape because a hex escape takes in every hex digit that
    // follows, and the 5 would become part of it.
    paintRowLabel (g, { inner.getX(), top + 8, labelWidth, juce::jmax (rowHeight - 8, 0) }, tr ("FINO"),
                   juce::String::fromUTF8 ("\xc2\xb1" "5 cents"));

    const auto m = meter.toFloat();
    const auto state = stateColour (reading);
    g.setColour (colours::well);
    g.fillRoundedRectangle (m, 8.0f);
    if (reading.valid)
    {
        // Limits the clip to the rounded band for the bars only. It is restored at the end of this
        // block; otherwise the centre line, ticks and marker outside the band would be cut off.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path band;
        band.addRoundedRectangle (m.reduced (1.0f), 7.0f);
        g.reduceClipRegion (band);
        g.setColour (state.withAlpha ((juce::uint8) (inTune (reading) ? 0xf2 : 0xbf)));
        // Starts one period to the left so that a bar entering at the edge is drawn in part: at
        // phase 23 the first one runs from -5 to 9 px relative to the meter.
        for (float x = m.getX() - strobePeriod + strobePhase; x < m.getRight(); x += strobePeriod)
            g.fillRect (juce::Rectangle<float> (x, m.getY(), strobeBarWidth, m.getHeight()));
    }
    g.setColour (colours::line);
    g.drawRoundedRectangle (m, 8.0f, 1.0f);
    g.setColour (colours::text);
    g.fillRect (juce::Rectangle<float> (m.getCentreX() - 1.0f, m.getY() - 8.0f, 2.0f, m.getHeight() + 16.0f));

    g.setFont (juce::Font (10.0f, juce::Font::plain));
    // k counts half cents, so -10 to 10 spans the 5 cents on each side. k = 4 stands at 14/20 of
    // the width, has a medium tick and is labelled +2; odd values get a short tick and no label.
    for (int k = -10; k <= 10; ++k)
    {
        const float x = m.getX() + (float) (k + 10) * m.getWidth() / 20.0f;
        const float tickHeight = k == 0 ? 14.0f : k % 2 == 0 ? 10.0f : 5.0f;
        g.setColour (k == 0 ? green.withAlpha ((juce::uint8) 0xe6) : colours::faint);
        g.fillRect (juce::Rectangle<float> (x - 0.75f, m.getBottom() + 18.0f, 1.5f, tickHeight));
        if (k != 0 && k % 2 == 0)
        {
            g.setColour (colours::faint);
            g.drawText ((k > 0 ? "+" : "") + juce::String (k / 2), juce::Rectangle<float> (x - 14.0f, m.getBottom() + 30.0f, 28.0f, 12.0f),
                        juce::Justification::centred);
        }
    }

    if (reading.valid)
    {
        // Maps -5 to 5 cents onto the meter's width: 2.5 cents gives 7.5 / 10, three quarters
        // along. Larger errors hold the marker at the end.
        const float x = m.getX() + m.getWidth() * (juce::jlimit (-5.0f, 5.0f, reading.cents) + 5.0f) / 10.0f;
        g.setColour (state);
        fillTriangle (g, { x, m.getBottom() + 16.0f }, { x - 7.0f, m.getBottom() + 5.0f }, { x + 7.0f, m.getBottom() + 5.0f });
    }
}

void TunerOverlay::paintCoarseRow (juce::Graphics& g, juce::Rectangle<int> inner, juce::Rectangle<int> meter, int top, int rowHeight) const
{
    const int labelWidth = juce::jmin (inner.getWidth(), 90);
    const int rightMargin = juce::jmin (inner.getWidth() - labelWidth, 90);
    paintRowLabel (g, { inner.getX(), top + 14, labelWidth, juce::jmax (rowHeight - 14, 0) }, tr ("NOTA"),
                   juce::String::fromUTF8 ("\xc2\xb1" "50 cents"));

    const float left = (float) meter.getX();
    // The same margins as in resized(), so this scale lines up with the meter above and both have
    // their zero at the same x.
    const float scaleWidth = (float) (inner.getRight() - rightMargin - meter.getX());
    // Ticks and needle are centred on this line: the tallest tick reaches from 13 to 43 px below
    // the row's top.
    const float axis = (float) top + 28.0f;
    for (int c = -50; c <= 50; c += 5)
    {
        const float x = left + (float) (c + 50) * scaleWidth / 100.0f;
        // The remainder test works below zero too: -40 leaves 0 and gets a medium tick, -45 leaves
        // -5 and gets a short one.
        const float tickHeight = c == 0 ? 30.0f : c % 10 == 0 ? 18.0f : 9.0f;
        g.setColour (c == 0 ? green.withAlpha ((juce::uint8) 0xcc) : colours::faint);
        g.fillRect (juce::Rectangle<float> (x - 1.0f, axis - tickHeight / 2.0f, 2.0f, tickHeight));
    }
    g.setColour (colours::faint);
    g.setFont (juce::Font (10.0f, juce::Font::plain));
    g.drawText ("-50", juce::Rectangle<float> (left - 20.0f, axis + 18.0f, 40.0f, 12.0f), juce::Justification::centred);
    g.drawText ("+50", juce::Rectangle<float> (left + scaleWidth - 20.0f, axis + 18.0f, 40.0f, 12.0f), juce::Justification::centred);

    if (reading.valid)
    {
        // The needle is centred on x, so at -50 cents it reaches 4 px left of the scale.
        // partArea() allows 5 px at that end, and must grow if the needle does.
        const float x = left + scaleWidth * (juce::jlimit (-50.0f, 50.0f, reading.cents) + 50.0f) / 100.0f;
        g.setColour (stateColour (reading));
        g.fillRoundedRectangle (juce::Rectangle<float> (x - 4.0f, axis - 22.0f, 8.0f, 44.0f), 4.0f);
    }
}

void TunerOverlay::paintReadout (juce::Graphics& g, juce::Rectangle<int> area) const
{
    g.setColour (colours::dim);
    g.setFont (juce::Font (18.0f, juce::Font::plain));
    // The plus is added by hand from zero upwards; negative values bring their own sign.
    g.drawText (juce::String (reading.frequency, 2) + " Hz      " + (reading.cents >= 0.0f ? "+" : "") + juce::String (reading.cents, 1)
                    + " cents",
                area, juce::Justification::centred);
}
} // namespace ui
