/*
 * Checks the tuner overlay by what it paints and by what its controls do to the processor behind
 * it. Painting tests put a chosen reading in through the probe, paint the overlay into a recorder
 * and compare fills and pixels with fixed geometry. Audio tests play a sine through the processor
 * and then let the overlay tick, by a direct call or by running the message loop, since a tick is
 * what fetches a new reading. A reading put in by the probe therefore lasts only until the next
 * tick. The fixture clears the saved settings before it builds the processor, so each test starts
 * from the defaults.
 */
#include "app/BrevoxProcessor.h"
#include "services/settings/AppSettings.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/overlays/TunerOverlayProbe.h"
#include "tests/ui/support/ChildById.h"
#include "tests/ui/support/OnScreen.h"
#include "tests/ui/support/PaintProbe.h"
#include "tests/ui/support/RigFonts.h"
#include "tests/ui/support/TextPicture.h"
#include "ui/look/Colours.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"
#include "tests/ui/support/ScreenGrab.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testing_support::colourBounds;
using testing_support::Painting;
using Reading = rig::Tuner::Reading;

// The expected colours are written out here rather than taken from the overlay, so a change in
// what it paints fails the tests.
const juce::Colour panelFill (0xff121317), well (0xff17181d), green (0xff34c759), orange (0xffff9f0a), red (0xffff453a);

// The editor's size and what the tuner's layout gives at it.
constexpr int editorWidth = 1320, editorHeight = 870;
// Everything is laid out around x = 660, half the editor's width: 250 + 820 / 2 and 340 + 640 / 2
// both give 660, and the arrows' centres, 350 and 970, lie 310 to either side. A change of the
// editor's width moves all of these.
const juce::Rectangle<int> noteArea (250, 175, 820, 170), readoutRow (250, 520, 820, 100);
const juce::Rectangle<float> strobeMeter (340.0f, 359.0f, 640.0f, 40.0f);
constexpr float coarseAxisY = 493.0f;
const juce::Rectangle<float> flatArrow (330.0f, 236.0f, 40.0f, 48.0f), sharpArrow (950.0f, 236.0f, 40.0f, 48.0f);

// An octave is 1200 cents, so the result is negative when `hz` is flat of the reference. Both
// frequencies must be above zero, or the logarithm has no finite value.
double centsBetween (double hz, double reference)
{
    return 1200.0 * std::log2 (hz / reference);
}

/** A processor prepared as the audio device prepares it (48 kHz, 128-sample buffers) on cleared settings,
    and its tuner overlay at the editor's size. */
struct TunerOverlayTest : ::testing::Test
{
    // Before the processor, which reads the tuner's settings when built.
    const bool settingsCleared = (services::appSettings().clear(), ui::setLanguage (ui::Language::portuguese), true);
    // Members are built in the order they are declared, so the faces exist before the overlay and
    // outlive it. shown() depends on them to read painted glyphs back as text.
    const testing_support::RigFonts fonts;
    BrevoxProcessor processor;
    // Takes parts of the processor, so it must stay declared after it: it is then built later and
    // destroyed first. It is never made visible here, which keeps its own ticks off unless a test
    // shows it.
    ui::TunerOverlay overlay { processor.parts().tuner, processor.parts().settings, processor };
    ui::TunerOverlayProbe probe { overlay };
    // The sine's angle in radians, carried from one play() to the next so that the wave has no
    // jump between buffers or between ticks.
    double phase = 0.0;

    TunerOverlayTest()
    {
        // Preparation has to come before the first processBlock(). Setting the size then lays out
        // the controls whose bounds the tests read.
        processor.prepareToPlay (48000.0, 128);
        overlay.setSize (editorWidth, editorHeight);
    }

    /** `samples` of a sine at -20 dBFS through the processor's audio road, 128 at a time. */
    void play (double hz, int samples)
    {
        // One buffer serves every round. Both channels are rewritten before each call, so whatever
        // the processor leaves in them is not fed back in.
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        // Whole buffers are played, so a count that is no multiple of 128 is rounded up: 1600
        // samples take 13 buffers, which is 1664 samples.
        for (int done = 0; done < samples; done += 128)
        {
            for (int i = 0; i < 128; ++i)
            {
                // A peak of 0.1 is 20 dB below full scale.
                const auto s = (float) (0.1 * std::sin (phase));
                phase += juce::MathConstants<double>::twoPi * hz / 48000.0;
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            processor.processBlock (buffer, midi);
        }
    }

    /** The audio of one 30 Hz timer period, then the overlay's tick. */
    void tick (double hz = 110.0)
    {
        play (hz, 1600);
        // Called directly, so the reading and the strobe have moved on when this returns, with no
        // message loop and no waiting for a timer.
        overlay.timerCallback();
    }

    Painting paint() const
    {
        // paint() draws the overlay's own picture without its child controls, so no button or
        // slider adds to the recorded fills. The cast is needed because JUCE's paint() is not
        // const.
        return Painting (editorWidth, editorHeight, [this] (juce::Graphics& g) { const_cast<ui::TunerOverlay&> (overlay).paint (g); });
    }

    // With the phase left at 0 the strobe's bars start at 312, 340, 368 and so on, which the pixel
    // probes of the layout test count on.
    void show (const Reading& r, float strobePhase = 0.0f) { probe.show (r, strobePhase); }

    template <typename Control>
    Control& child (const char* id) { return testing_support::childById<Control> (overlay, id, "the tuner"); }
    juce::TextButton& closeButton() { return child<juce::TextButton> ("close"); }
    juce::TextButton& muteButton() { return child<juce::TextButton> ("mute"); }
    juce::Slider& referenceSlider() { return child<juce::Slider> ("reference"); }
    juce::Label& referenceLabel() { return child<juce::Label> ("referenceLabel"); }

    /** What the overlay shows of its reading, read from its picture: the note with its octave, and the read-out's
        frequency and cents (valid only when a read-out is drawn). */
    struct Shown
    {
        // Without a pitch this holds the prompt painted in the note's place, so check `valid`
        // before trusting it as a note.
        juce::String note;
        bool valid = false;
        double frequency = 0.0, cents = 0.0;
    };

    Shown shown() const
    {
        // This picture is read as text, unlike the one from paint(), which is read as fills and
        // pixels. Each call paints anew, so two calls around a tick can differ.
        const testing_support::Picture picture (editorWidth, editorHeight, [this] (juce::Graphics& g) { const_cast<ui::TunerOverlay&> (overlay).paint (g); });
        Shown s;
        s.note = picture.textIn (noteArea);
        const auto readout = picture.textIn (readoutRow); // "110.00Hz+0.0": the blanks draw nothing
        s.valid = readout.contains ("Hz");
        // The text is split at "Hz": "110.00Hz+0.0" gives 110.0 and 0.0. With an empty row both
        // numbers come out as 0, so `valid` is what tells a perfect pitch from no read-out.
        s.frequency = readout.upToFirstOccurrenceOf ("Hz", false, false).getDoubleValue();
        s.cents = readout.fromFirstOccurrenceOf ("Hz", false, false).getDoubleValue();
        return s;
    }

    /** The strobe's phase, from where its first bar is painted; -1 without bars. */
    float strobePhase() const
    {
        // Looks for the leftmost bar, whatever order they were painted in. A negative value stands
        // for none found yet, which works because bars start at 312 or further right.
        float first = -1.0f;
        for (const auto& f : paint().fills)
        {
            const auto b = f.outline.getBounds();
            // Top, height and width must all match. The marker under the meter is also 14 wide,
            // but it is 11 high and starts lower, so it is not taken for a bar.
            if (b.getY() == strobeMeter.getY() && b.getHeight() == strobeMeter.getHeight() && b.getWidth() == 14.0f)
                first = first < 0.0f ? b.getX() : std::min (first, b.getX());
        }
        // Undoes the overlay's placing of the first bar, 28 px left of the meter plus the phase: a
        // bar at 322 gives 322 - 312 = 10.
        return first < 0.0f ? -1.0f : first - (strobeMeter.getX() - 28.0f);
    }
};

/** The recorded fills in that colour whose outline's box is close to `box`. */
std::vector<juce::Rectangle<float>> fillsNear (const Painting& p, juce::Colour colour, juce::Rectangle<float> box, float tolerance = 0.3f)
{
    // All matches are returned, so a test can ask for exactly one and also notice a shape that was
    // painted twice.
    std::vector<juce::Rectangle<float>> found;
    for (const auto& f : p.colourFills (colour))
    {
        // Compares the bounding box alone: an arrow and a rectangle of the same size and place
        // would both match.
        const auto b = f.outline.getBounds();
        if (std::abs (b.getX() - box.getX()) <= tolerance && std::abs (b.getY() - box.getY()) <= tolerance
            && std::abs (b.getWidth() - box.getWidth()) <= tolerance && std::abs (b.getHeight() - box.getHeight()) <= tolerance)
            found.push_back (b);
    }
    return found;
}

// Allows two steps per channel for the rounding of blended colours. Alpha is not compared.
bool nearly (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2 && std::abs (a.getBlue() - b.getBlue()) <= 2;
}

/** Fills of any colour with exactly that box. */
bool anyFillAt (const Painting& p, juce::Rectangle<float> box)
{
    // Each box, grown by 0.3 px on every side, must contain the other. That holds only when all
    // four edges agree to within 0.3 px, so a large fill that merely covers the box, such as the
    // panel, does not count.
    for (const auto& f : p.fills)
        if (f.outline.getBounds().expanded (0.3f).contains (box) && box.expanded (0.3f).contains (f.outline.getBounds()))
            return true;
    return false;
}

// The expected bounds follow from a 900 x 640 panel centred in the editor: (1320 - 900) / 2 = 210
// and (870 - 640) / 2 = 115.
TEST_F (TunerOverlayTest, LaysOutThePanelMetersAndControlsAtTheEditorsSize)
{
    EXPECT_EQ (referenceLabel().getBounds(), juce::Rectangle<int> (250, 689, 120, 36));
    EXPECT_EQ (referenceSlider().getBounds(), juce::Rectangle<int> (378, 689, 160, 36));
    EXPECT_EQ (muteButton().getBounds(), juce::Rectangle<int> (820, 689, 130, 36));
    EXPECT_EQ (closeButton().getBounds(), juce::Rectangle<int> (960, 689, 110, 36));
    // isVisible() reads a control's own flag, so this holds although the overlay itself is still
    // hidden.
    for (auto* control : overlay.getChildren())
        EXPECT_TRUE (control->isVisible());

    // At 0.2 cents the note counts as in tune, hence the green below. The marker then sits at 660
    // + 0.2 * 64 = 672.8 and reaches left to 665.8, clear of the centre line probed at 659.
    show ({ true, 440.0f, 69, 0.2f, 0.1f });
    const auto p = paint();
    // Stops the test here when there is no panel, as front() on an empty list is undefined.
    ASSERT_FALSE (p.colourFills (panelFill).empty());
    EXPECT_EQ (p.colourFills (panelFill).front().outline.getBounds(), juce::Rectangle<float> (210, 115, 900, 640)) << "the panel";
    // Each panel edge is probed a few pixels to either side: the left edge at 210 by x = 207 and
    // 212, the bottom edge at 755 by y = 752 and 757. The well is probed at 360 and 977, which
    // fall in the gaps 354 to 368 and 970 to 984 between bars at phase 0.
    const auto at = [&] (int x, int y) { return p.image.getPixelAt (x, y); };
    const struct { const char* name; int x, y; juce::Colour colour; } probes[] = {
        { "backdrop left of the panel", 207, 400, juce::Colour (0xe0000000) },
        { "panel at its left edge", 212, 400, panelFill },
        { "backdrop above", 660, 112, juce::Colour (0xe0000000) },
        { "panel at its top", 660, 117, panelFill },
        { "panel at its bottom", 660, 752, panelFill },
        { "backdrop below", 660, 757, juce::Colour (0xe0000000) },
        { "panel at its right edge", 1107, 400, panelFill },
        { "backdrop right", 1112, 400, juce::Colour (0xe0000000) },
        { "panel left of the meter", 337, 379, panelFill },
        { "meter's well inside its left end, between bars", 360, 392, well },
        { "meter's well inside its right end", 977, 392, well },
        { "panel right of the meter", 983, 379, panelFill },
        { "panel over the meter", 500, 356, panelFill },
        { "panel under the meter", 500, 402, panelFill },
        { "centre line over the meter", 660, 353, ui::colours::text },
        { "centre line under the meter", 659, 405, ui::colours::text },
    };
    for (const auto& probe : probes)
    {
        SCOPED_TRACE (probe.name);
        EXPECT_EQ (at (probe.x, probe.y), probe.colour);
    }

    // The note's name is centred in the note area; the octave sits right of and below it.
    const auto name = colourBounds (p.image, noteArea.withTrimmedLeft (100).withTrimmedRight (100), green);
    // The bounds cover the green pixels of the name, so this also shows that the large letter is
    // not cut off by the area's edge.
    EXPECT_TRUE (noteArea.contains (name));
    EXPECT_NEAR (name.getCentreX(), 660, 3);
    EXPECT_GT (name.getHeight(), 70);
    const auto octave = colourBounds (p.image, noteArea, ui::colours::dim);
    EXPECT_GE (octave.getX(), 755);
    EXPECT_GE (octave.getY(), 265);

    // Fine ticks from y 417, their labels from 429; the coarse axis at 493; the read-out in its own row.
    EXPECT_EQ (fillsNear (p, green.withAlpha ((juce::uint8) 0xe6), { 659.25f, 417.0f, 1.5f, 14.0f }).size(), 1u);
    // The fine scale has 64 px to a cent and runs from -5 to +5. A tick is 1.5 wide, so 339.25 is
    // centred on 340, the -5 end, and 371.25 on 372, half a cent further. Half-cent ticks are 5
    // high against 10 for whole cents.
    EXPECT_EQ (fillsNear (p, ui::colours::faint, { 339.25f, 417.0f, 1.5f, 10.0f }).size(), 1u);
    EXPECT_EQ (fillsNear (p, ui::colours::faint, { 371.25f, 417.0f, 1.5f, 5.0f }).size(), 1u);
    for (const int x : { 340, 404, 916, 980 })
    {
        SCOPED_TRACE (x);
        // Labels stand 64 px apart, so a box 28 wide around one cannot pick up its neighbour. The
        // four places are -5, -4, +4 and +5 cents.
        const auto label = colourBounds (p.image, { x - 14, 428, 28, 20 }, ui::colours::faint, 20);
        EXPECT_FALSE (label.isEmpty());
        EXPECT_GE (label.getY(), 429);
        EXPECT_LE (label.getBottom(), 441);
    }
    // The coarse scale puts 50 cents on each 320 px half, so 6.4 px to a cent. Its ticks are
    // centred on the axis: 372 is 32 px from the end, which is 5 cents, and gets half the height
    // of the tick at -50.
    EXPECT_EQ (fillsNear (p, green.withAlpha ((juce::uint8) 0xcc), { 659.0f, coarseAxisY - 15.0f, 2.0f, 30.0f }).size(), 1u);
    EXPECT_EQ (fillsNear (p, ui::colours::faint, { 339.0f, coarseAxisY - 9.0f, 2.0f, 18.0f }).size(), 1u);
    EXPECT_EQ (fillsNear (p, ui::colours::faint, { 371.0f, coarseAxisY - 4.5f, 2.0f, 9.0f }).size(), 1u);
    const auto readout = colourBounds (p.image, { 250, 520, 820, 100 }, ui::colours::dim, 20);
    EXPECT_TRUE (juce::Rectangle<int> (250, 543, 820, 34).contains (readout));
    EXPECT_NEAR (readout.getCentreX(), 660, 3);
}

TEST_F (TunerOverlayTest, ReadingsSetTheColoursArrowsMarkersAndStrobe)
{
    // Each row is a reading and everything it should change in the picture. Under one cent the
    // state is green and the name shares it; outside that the name turns to the plain text colour,
    // while the state colour goes to one arrow, the marker, the needle and the bars.
    const struct Case
    {
        const char* name;
        Reading reading;
        juce::Colour state, nameColour;
        bool flatLit, sharpLit;
        // The marker is at 660 + 64 * cents, held to 5 cents either way, and the needle at 660 +
        // 6.4 * cents, held to 50. At -0.99 cents that gives 596.64 and 653.664. At -7 the marker
        // is already pinned at 340 while the needle still moves, at 615.2.
        float markerX, needleX;
        // Bars are more opaque in tune, 0xf2 against 0xbf. Since fills are looked up by their
        // exact colour, a wrong alpha leaves the list of bars empty.
        juce::uint8 barAlpha;
    } cases[] = {
        { "+0.5 cent is in tune", { true, 440.13f, 69, 0.5f, 0.1f }, green, green, false, false, 692.0f, 663.2f, 0xf2 },
        { "-7 cents", { true, 218.1f, 57, -7.0f, 0.1f }, orange, ui::colours::text, true, false, 340.0f, 615.2f, 0xbf },
        { "-0.99 cent still in tune", { true, 110.0f, 45, -0.99f, 0.1f }, green, green, false, false, 596.64f, 653.664f, 0xf2 },
        { "+23 cents", { true, 333.0f, 64, 23.0f, 0.1f }, red, ui::colours::text, false, true, 980.0f, 807.2f, 0xbf },
        { "far beyond +50 pins the needle", { true, 333.0f, 64, 80.0f, 0.1f }, red, ui::colours::text, false, true, 980.0f, 980.0f, 0xbf },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        show (c.reading, 10.0f);
        const auto p = paint();

        EXPECT_FALSE (colourBounds (p.image, noteArea.withTrimmedLeft (100).withTrimmedRight (100), c.nameColour, 2).isEmpty());
        // An unlit arrow is still painted, in the faint colour, so one fill is expected in either
        // state.
        EXPECT_EQ (fillsNear (p, c.flatLit ? c.state : ui::colours::faint, flatArrow).size(), 1u);
        EXPECT_EQ (fillsNear (p, c.sharpLit ? c.state : ui::colours::faint, sharpArrow).size(), 1u);
        EXPECT_EQ (fillsNear (p, c.state, { c.markerX - 7.0f, strobeMeter.getBottom() + 5.0f, 14.0f, 11.0f }).size(), 1u);
        // The needle's box is 8 x 44 and centred on the axis: 493 - 22 = 471 down to 515.
        EXPECT_EQ (fillsNear (p, c.state, { c.needleX - 4.0f, coarseAxisY - 22.0f, 8.0f, 44.0f }).size(), 1u);

        // Bars 14 wide every 28 px from the meter's left end less 28 plus the phase, clipped to the band.
        const auto bars = p.colourFills (c.state.withAlpha (c.barAlpha));
        // At phase 10 the bars start at 322 and the 24th at 322 + 23 * 28 = 966, ending at 980
        // with the meter. The first spans 322 to 336, wholly left of the meter: it is recorded as
        // a fill although the clip hides it.
        ASSERT_EQ (bars.size(), 24u);
        EXPECT_FLOAT_EQ (bars.front().outline.getBounds().getX(), 322.0f);
        EXPECT_FLOAT_EQ (bars[1].outline.getBounds().getX(), 350.0f);
        EXPECT_EQ (bars[1].outline.getBounds().getWidth(), 14.0f);
        EXPECT_EQ (bars[1].outline.getBounds().getHeight(), 40.0f);
        // x = 356 is well inside the second bar, 350 to 364, away from its softened edges. The bar
        // is translucent, so the expected colour is its blend over the well.
        EXPECT_TRUE (nearly (p.image.getPixelAt (356, 379), well.overlaidWith (c.state.withAlpha (c.barAlpha))));
        // 345 lies between the first bar's end at 336 and the second's start at 350.
        EXPECT_EQ (p.image.getPixelAt (345, 379), well) << "between two bars";
    }
}

// Tests the step itself, with no painting: 0.65 px per cent, the deviation held to 50 cents, the
// result wrapped into the 28 px between bars. From 10, +80 cents gives 10 + 32.5 = 42.5 and wraps
// to 14.5; -80 gives -22.5 and wraps to 5.5.
TEST_F (TunerOverlayTest, StrobeDriftsByTheDeviationAndStandsStillWithoutOne)
{
    const struct { const char* name; Reading reading; float expected; } cases[] = {
        { "+0.5 cent drifts 0.325 px right", { true, 440.1f, 69, 0.5f, 0.1f }, 10.325f },
        { "-7 cents drifts 4.55 px left", { true, 218.1f, 57, -7.0f, 0.1f }, 5.45f },
        { "0.05 cent stands still", { true, 440.0f, 69, 0.05f, 0.1f }, 10.0f },
        { "-0.05 cent stands still", { true, 440.0f, 69, -0.05f, 0.1f }, 10.0f },
        { "no pitch keeps the phase", { false, 0.0f, 0, 30.0f, 0.001f }, 10.0f },
        { "+80 cents moves as fast as +50 and wraps", { true, 333.0f, 64, 80.0f, 0.1f }, 14.5f },
        { "-80 cents wraps below zero", { true, 333.0f, 64, -80.0f, 0.1f }, 5.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The tolerance must stay below 0.0325 px, the step that 0.05 cents would make if it were
        // not held still. The row without a pitch carries 30 cents on purpose: that would move the
        // phase if the missing pitch were ignored.
        EXPECT_NEAR (ui::TunerOverlayProbe::nextStrobePhase (10.0f, c.reading), c.expected, 0.01f);
    }
}

TEST_F (TunerOverlayTest, NamesTheNoteAndItsOctave)
{
    // Note numbers count semitones with 69 as A4. The octave is note / 12 - 1, so 40 gives 3 - 1 =
    // 2, and note 1 gives -1, the case that needs a minus sign.
    const struct { const char* name; int note; const char* letter; const char* octave; } cases[] = {
        { "E2", 40, "E", "2" },
        { "A4", 69, "A", "4" },
        { "C#-1", 1, "C#", "-1" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Three cents off keeps the name in the plain text colour, which is what the comparison
        // picture below uses.
        show ({ true, 100.0f, c.note, 3.0f, 0.1f });
        const auto p = paint();
        // The same texts drawn alone on the panel where the layout puts them.
        const Painting expected (editorWidth, editorHeight, [&] (juce::Graphics& g) {
            g.fillAll (panelFill);
            g.setColour (ui::colours::text);
            g.setFont (juce::Font (150.0f, juce::Font::bold));
            g.drawText (c.letter, noteArea, juce::Justification::centred);
            g.setColour (ui::colours::dim);
            g.setFont (juce::Font (30.0f, juce::Font::plain));
            // The octave's box starts 95 px right of the centre and ends at the note area's right
            // and bottom edges, 1070 and 345.
            g.drawText (c.octave, juce::Rectangle<int> (755, 265, 315, 80), juce::Justification::topLeft);
        });
        // `inked` guards the comparison: without it two blank pictures would agree and the test
        // would pass having compared nothing.
        int differing = 0, inked = 0;
        for (int y = noteArea.getY(); y < noteArea.getBottom(); ++y)
            for (int x = 380; x < 940; ++x) // between the arrows
            {
                // A few differing pixels are let through, fewer than ten, so a shifted or wrong
                // letter still fails.
                differing += ! nearly (p.image.getPixelAt (x, y), expected.image.getPixelAt (x, y));
                inked += expected.image.getPixelAt (x, y) != panelFill;
            }
        EXPECT_GT (inked, 1000);
        EXPECT_LT (differing, 10);
    }
}

TEST_F (TunerOverlayTest, WithoutAPitchAsksForAStringAndDrawsNoMarks)
{
    // The cents are 0 here, so any marks drawn by mistake would stand at the centre, which is
    // where the needle and marker are looked for below.
    show ({ false, 0.0f, 0, 0.0f, 0.001f }, 10.0f);
    const auto p = paint();
    const auto prompt = colourBounds (p.image, noteArea, ui::colours::faint, 12);
    EXPECT_TRUE (noteArea.contains (prompt));
    EXPECT_NEAR (prompt.getCentreX(), 660, 3);
    EXPECT_GT (prompt.getWidth(), 150);

    EXPECT_FALSE (anyFillAt (p, flatArrow));
    EXPECT_FALSE (anyFillAt (p, sharpArrow));
    EXPECT_FALSE (anyFillAt (p, { 656.0f, coarseAxisY - 22.0f, 8.0f, 44.0f }));
    EXPECT_FALSE (anyFillAt (p, { 653.0f, strobeMeter.getBottom() + 5.0f, 14.0f, 11.0f }));
    // Steps of 7 px cannot jump over a bar 14 wide. They also land on 657 and 664, to either side
    // of the centre line.
    for (int x = 342; x < 978; x += 7)
        EXPECT_EQ (p.image.getPixelAt (x, 379), well) << "no strobe bar at " << x;
    int inked = 0;
    for (int y = 543; y < 577; ++y)
        for (int x = 250; x < 1070; ++x)
            inked += p.image.getPixelAt (x, y) != panelFill;
    EXPECT_EQ (inked, 0) << "no read-out";
}

TEST_F (TunerOverlayTest, ReadsASineThroughTheProcessorAndFollowsTheReference)
{
    // The tuner needs several ticks of audio before it gives a reading; the third one brings it.
    for (int i = 0; i < 3; ++i)
        tick();
    const auto third = shown();
    ASSERT_TRUE (third.valid);
    EXPECT_EQ (third.note, "A2");
    // The frequency is painted to two decimals, and 0.01 Hz at 110 Hz is about 0.16 cents, well
    // within the tolerance.
    EXPECT_NEAR (centsBetween (third.frequency, 110.0), 0.0, 1.0);
    EXPECT_NEAR (third.cents, 0.0, 1.0);

    // The synchronous notification runs the slider's handler before setValue() returns, so the
    // tuner can be asked for the new reference at once.
    referenceSlider().setValue (442.0, juce::sendNotificationSync);
    EXPECT_EQ (processor.parts().tuner.reference(), 442.0f);
    tick();
    ASSERT_TRUE (shown().valid);
    EXPECT_EQ (shown().note, "A2");
    // With A4 at 442 Hz, A2 is 110.5 Hz, and 1200 * log2 (110 / 110.5) is -7.85 cents. The same
    // sine is now flat enough for orange and the left arrow.
    EXPECT_NEAR (shown().cents, -7.85, 0.3);
    const auto p = paint();
    EXPECT_EQ (fillsNear (p, orange, flatArrow).size(), 1u);
    EXPECT_EQ (fillsNear (p, ui::colours::faint, sharpArrow).size(), 1u);
    EXPECT_FALSE (colourBounds (p.image, noteArea.withTrimmedLeft (100).withTrimmedRight (100), ui::colours::text, 2).isEmpty());

    // The strobe drifts left by 0.65 px per cent each tick (the read-out gives the cents to a tenth).
    const float before = strobePhase();
    tick();
    // Both sides are brought into 0 to 28, as the phase may wrap during the tick: a drift of -5.1
    // px compares as 22.9. Cents rounded to a tenth can be off by 0.05, which is 0.0325 px, hence
    // the tolerance of 0.04.
    EXPECT_NEAR (std::fmod (strobePhase() - before + 28.0f, 28.0f), std::fmod ((float) shown().cents * 0.65f + 28.0f, 28.0f), 0.04f);
}

TEST_F (TunerOverlayTest, TicksOnlyWhileVisible)
{
    processor.parts().tuner.setReference (442.0f); // a steady deviation keeps the strobe moving
    // Half a second of sound goes in beforehand, because nothing plays while the message loop
    // runs. The ticks then have something to analyse.
    play (110.0, 24000);
    // Long enough for about six ticks at 30 Hz, had the timer been running.
    testcat::pumpFor (200);
    EXPECT_FALSE (shown().valid) << "hidden: no analysis";

    overlay.setVisible (true);
    // A reading takes a few of the overlay's 30 Hz ticks, each an analysis that a sanitized build on a busy machine
    // runs many times slower: the wait is for the ticks to come, not a figure of their speed.
    EXPECT_TRUE (testcat::pumpUntil ([&] { return shown().valid; }, 30000));
    EXPECT_EQ (shown().note, "A2");

    overlay.setVisible (false);
    const float phase = strobePhase();
    // Without bars strobePhase() gives -1 both times, and the comparison below would pass with
    // nothing on show.
    ASSERT_GE (phase, 0.0f);
    testcat::pumpFor (200);
    // At this deviation a single tick would move the bars by about 5 px, so an equal phase means
    // that none came.
    EXPECT_EQ (strobePhase(), phase);
}

TEST_F (TunerOverlayTest, ReferenceAndMuteAreSavedAtOnceAndSurviveARestart)
{
    ASSERT_TRUE (processor.parts().tuner.mutesOutput()) << "muted while tuning by default";
    EXPECT_TRUE (muteButton().getToggleState());
    EXPECT_EQ (referenceSlider().getValue(), 440.0);
    EXPECT_EQ (referenceSlider().getTextFromValue (432.0), "432 Hz");

    referenceSlider().setValue (432.0, juce::sendNotificationSync);
    // triggerClick() only posts the click, so the message loop has to run before the tuner's flag
    // changes.
    muteButton().triggerClick();
    ASSERT_TRUE (testcat::pumpUntil ([&] { return ! processor.parts().tuner.mutesOutput(); }, 10000));
    EXPECT_FALSE (muteButton().getToggleState());

    // A second reader opened on the same file sees what has reached the disk, not the values the
    // shared settings hold in memory.
    const juce::PropertiesFile onDisk (services::appSettings().getFile(), services::settingsOptions ("Tarvolen"));
    EXPECT_EQ (onDisk.getDoubleValue (services::settingKeys::tunerReference), 432.0);
    // The fallback is true, so a key that was never written fails here too.
    EXPECT_FALSE (onDisk.getBoolValue (services::settingKeys::tunerMute, true));

    // Has the shared settings read their file again, so the processor built next starts from the
    // saved values.
    ASSERT_TRUE (services::appSettings().reload());
    BrevoxProcessor restarted;
    EXPECT_EQ (restarted.parts().tuner.reference(), 432.0f);
    EXPECT_FALSE (restarted.parts().tuner.mutesOutput());
    // Declared after the processor it refers to, so it is destroyed before it.
    ui::TunerOverlay reopened (restarted.parts().tuner, restarted.parts().settings, restarted);
    EXPECT_EQ (testing_support::childById<juce::Slider> (reopened, "reference", "the tuner").getValue(), 432.0);
    EXPECT_FALSE (testing_support::childById<juce::TextButton> (reopened, "mute", "the tuner").getToggleState());

    // The mute follows the tuner's flag on every tick, whoever changed it.
    processor.parts().tuner.setMutesOutput (true);
    // The flag was set behind the button's back, so the button shows it only after a tick.
    overlay.timerCallback();
    EXPECT_TRUE (muteButton().getToggleState());
}

TEST_F (TunerOverlayTest, CloseClearsTheOpenFlagAndNotifiesLeavingTheMute)
{
    // Counts the processor's change messages. These arrive through the message loop, so the count
    // stays put until the loop is pumped.
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } changes;
    processor.addChangeListener (&changes);
    processor.parts().tuner.setOpen (true);
    // Set away from its default of muted, so a close that put the default back would be noticed.
    processor.parts().tuner.setMutesOutput (false);

    closeButton().triggerClick();
    EXPECT_TRUE (testcat::pumpUntil ([&] { return changes.count == 1; }, 10000));
    EXPECT_FALSE (processor.parts().tuner.isOpen());
    EXPECT_FALSE (processor.parts().tuner.mutesOutput());
    // `changes` is local and goes before the processor does, so it must be taken off the listener
    // list or the processor would keep a dangling pointer.
    processor.removeChangeListener (&changes);
}

TEST_F (TunerOverlayTest, OnScreenShowsTheSineInTuneAndIgnoresClicksOffItsControls)
{
    if (! testing_support::OnScreen::available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    play (110.0, 24000);
    processor.parts().tuner.setOpen (true);
    const bool mute = processor.parts().tuner.mutesOutput();
    overlay.setVisible (true);
    // The window is narrower than the editor size used above, so the fixed rectangles do not apply
    // to its pixels. What follows measures from the panel as it is painted.
    testing_support::OnScreen window (overlay, 1240, 870);
    const Painting atWindowSize (overlay.getWidth(), overlay.getHeight(), [this] (juce::Graphics& g) { overlay.paint (g); });
    ASSERT_FALSE (atWindowSize.colourFills (panelFill).empty());
    const auto panel = atWindowSize.colourFills (panelFill).front().outline.getBounds().toNearestInt();
    const int centreX = panel.getX() + 450;
    // Offsets from the panel's corner: the note area starts 40 px in and 60 px down, and this box
    // leaves out another 100 px on each side.
    const auto noteBox = juce::Rectangle<int> (panel.getX() + 140, panel.getY() + 60, 620, 170);

    // The reading comes with the overlay's third tick, which a loaded machine may leave for seconds; then the picture.
    ASSERT_TRUE (testcat::pumpUntil ([&] { return shown().valid; }, 30000)) << "still \"" << shown().note << "\"";
    // A green "A" and a needle at the centre of the scale.
    const auto grabbed = window.grab ([&] (const juce::Image& image) {
        // The overlay can have its reading before the window has been repainted, so the grabbed
        // picture itself must already show green.
        return shown().valid && ! colourBounds (image, noteBox, green, 4).isEmpty();
    });
    ASSERT_TRUE (grabbed.isValid());
    testing_support::saveTestArtefact (grabbed, "tuner-overlay-110hz.png");
    EXPECT_EQ (shown().note, "A2");
    const auto name = colourBounds (grabbed, noteBox.withTrimmedLeft (100).withTrimmedRight (100), green, 4);
    EXPECT_NEAR (name.getCentreX(), centreX, 3);
    // This strip starts 350 px below the panel's top. It holds the needle's full 44 px, at 356 to
    // 400, and leaves out the marker and the fine ticks above it.
    const auto needle = colourBounds (grabbed, { panel.getX() + 100, panel.getY() + 350, 700, 60 }, green, 4);
    EXPECT_NEAR (needle.getCentreX(), centreX, 3);
    EXPECT_NEAR (needle.getHeight(), 44, 2);

    // Neither the backdrop nor the panel take clicks; the close button does, through the same window.
    for (const auto point : { juce::Point<int> (40, 40), juce::Point<int> (panel.getX() + 20, panel.getY() + 200), panel.getCentre() })
        window.click (point);
    // A click that closed the tuner, changed the mute or hid the overlay would show in one of
    // these three checks.
    EXPECT_TRUE (processor.parts().tuner.isOpen());
    EXPECT_EQ (processor.parts().tuner.mutesOutput(), mute);
    EXPECT_TRUE (overlay.isVisible());
    // The same way of clicking does work on a control, which proves that the clicks above reached
    // the window.
    window.click (closeButton().getBounds().getCentre());
    EXPECT_FALSE (processor.parts().tuner.isOpen());
    EXPECT_EQ (processor.parts().tuner.mutesOutput(), mute);
}
} // namespace
