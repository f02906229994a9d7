/*
 * Writes readings straight into the meters, paints a level strip off screen and reads the result
 * back as coloured fills or as text. Sizes matter throughout: the knob hangs from the strip's
 * bottom edge and the meter region ends just above it, so a strip must have its size before
 * anything is measured. Tests that read text hold a RigFonts while they paint. The routing test
 * adds a session with an audio device, and the last test opens a real window and lets the strip's
 * timer run.
 */
#include "tests/app/meters/MetersProbe.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/main/LevelStripParts.h"
#include "tests/ui/support/OnScreen.h"
#include "tests/ui/support/PaintProbe.h"
#include "tests/ui/support/RigFonts.h"
#include "tests/ui/support/TextPicture.h"
#include "tests/ui/support/UiHarness.h"
#include "ui/look/Colours.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::drawn;
using testing_support::meterRegionOf;
using testing_support::Painting;
using testing_support::Picture;

// The last colour is the same red as clipRed, so colour alone does not identify a segment;
// segmentsOf looks at the size too.
const juce::Colour segmentColours[] = { juce::Colour (0xff22c55e), juce::Colour (0xffd9f02a), juce::Colour (0xffffb020),
                                        juce::Colour (0xffff453a) };

const juce::Colour clipRed { 0xffff453a };

Painting paintStrip (ui::LevelStrip& strip)
{
    // Calling paint directly draws the strip itself without its child components, so the knob adds
    // no fills to the recording.
    return Painting (strip.getWidth(), strip.getHeight(), [&] (juce::Graphics& g) { strip.paint (g); });
}

Picture pictureOf (ui::LevelStrip& strip)
{
    return Picture (strip.getWidth(), strip.getHeight(), [&] (juce::Graphics& g) { strip.paint (g); });
}

/** The line under the title, as painted (without blanks). */
juce::String routingLine (ui::LevelStrip& strip)
{
    // Picks out the band from y 28 to 42, across the full width.
    return pictureOf (strip).textIn ({ 0, 28, strip.getWidth(), 14 });
}

/** One meter as painted: its label, its peak readout and whether the readout is red. */
struct ShownBar
{
    juce::String label, readout;
    bool red = false;
};

/** The meters painted side by side in the meter region, `count` of them. */
std::vector<ShownBar> shownBars (ui::LevelStrip& strip, int count)
{
    // The region is cut into equal slots: a strip 104 wide has a region of 88, so two meters take
    // 44 each, from x 8 and x 52. The label is read from a slot's top 14 pixels and the readout
    // from its bottom 20. The redness is that of the readout's first glyph, once there is one.
    const auto picture = pictureOf (strip);
    const auto region = meterRegionOf (strip);
    std::vector<ShownBar> bars;
    for (int i = 0; i < count; ++i)
    {
        const auto slot = region.withWidth (region.getWidth() / count).translated (i * (region.getWidth() / count), 0);
        const auto readout = picture.glyphsIn (slot.withTop (slot.getBottom() - 20));
        bars.push_back ({ picture.textIn (slot.withHeight (14)), testing_support::textOf (readout),
                          ! readout.empty() && readout.front().colour == clipRed });
    }
    return bars;
}

/** The LED segments painted: 10 x 2 fills in a segment colour, lit or dim. */
struct Segments
{
    int lit = 0, dim = 0;
};

Segments segmentsOf (const Painting& painting)
{
    // A lit segment has the full colour and a dim one the same colour at alpha 0x14, so each
    // colour is looked up twice.
    Segments found;
    for (const auto& colour : segmentColours)
    {
        for (const auto& fill : painting.colourFills (colour))
            if (fill.outline.getBounds().getWidth() == 10.0f && fill.outline.getBounds().getHeight() == 2.0f)
                ++found.lit;
        for (const auto& fill : painting.colourFills (colour.withAlpha ((juce::uint8) 0x14)))
            if (fill.outline.getBounds().getWidth() == 10.0f)
                ++found.dim;
    }
    return found;
}

// Sets the input's level and hold apart, but gives each output side one figure for both. The first
// entry of both arrays stays at silence. The processor's own timer updates these meters too, so
// the tests paint straight afterwards, without running the message loop in between.
void setMeters (BrevoxProcessor& p, float inLevel, float inHold, float leftHold, float rightHold)
{
    tv::MetersProbe meters { p.parts().meters };
    meters.level() = { -100.0f, inLevel, leftHold, rightHold };
    meters.hold() = { -100.0f, inHold, leftHold, rightHold };
}

TEST (LevelStrip, MeterScaleHasItsKnotsAtSevenths)
{
    struct Case
    {
        float db, fraction;
    };
    // -54 dB is halfway up the first seventh and -3 dB halfway up the last. Below -60 and above 0
    // the result stays at the ends, and a reading that is not a number counts as silence, which
    // keeps it out of the drawing coordinates.
    const Case cases[] = { { -100.0f, 0.0f }, { -60.0f, 0.0f }, { -54.0f, 0.5f / 7.0f }, { -18.0f, 4.0f / 7.0f },
                           { -3.0f, 6.5f / 7.0f }, { 0.0f, 1.0f }, { 6.0f, 1.0f }, { std::nanf (""), 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.db);
        EXPECT_NEAR (ui::meterFraction (c.db), c.fraction, 1e-6f);
    }
}

TEST (LevelStrip, SilenceShowsDimSegmentsNoHoldAndMinusInfinity)
{
    // The strip is handed parts of the processor, so the processor is declared first and destroyed
    // last.
    BrevoxProcessor processor;
    setMeters (processor, -100.0f, -100.0f, -100.0f, -100.0f);
    testing_support::RigFonts fonts;
    ui::LevelStrip strip (processor.parts().meters, processor.parts().road, processor.parts().parameters, ui::LevelStrip::input);
    strip.setSize (78, 450);
    // The knob is centred, (78 - 38) / 2 = 20, and starts 80 above the bottom. The meter region
    // thus ends at 366 and is 314 high from y 52.
    EXPECT_EQ (testing_support::gainKnobOf (strip).getBounds(), juce::Rectangle<int> (20, 370, 38, 38));

    const auto painting = paintStrip (strip);
    const auto segments = segmentsOf (painting);
    EXPECT_EQ (segments.lit, 0);
    // A segment takes 3 pixels, 2 of colour and 1 of gap, so a column of 282 holds 94.
    EXPECT_EQ (segments.dim, 282 / 3); // the column is 314 - 20 - 8 - 4 high
    // The column stands in the meter slot of 8, 52, 62, 314, above its readout.
    juce::Rectangle<float> column;
    for (const auto& colour : segmentColours)
        for (const auto& fill : painting.colourFills (colour.withAlpha ((juce::uint8) 0x14)))
            column = column.isEmpty() ? fill.outline.getBounds() : column.getUnion (fill.outline.getBounds());
    // The column runs from 54 to 336. Its 94 segments span 94 x 3 - 1 = 281, as the last one needs
    // no gap, and therefore start at 55. Across, (62 - 10) / 2 + 8 gives 34.
    EXPECT_EQ (column, juce::Rectangle<float> (34.0f, 55.0f, 10.0f, 281.0f));
    // This translucent white is the hold mark's usual colour; at silence no mark is drawn, in
    // white or in red.
    EXPECT_TRUE (painting.colourFills (juce::Colour (0xd9ffffff)).empty());
    EXPECT_TRUE (painting.colourFills (clipRed).empty());
    const auto bars = shownBars (strip, 1);
    EXPECT_EQ (bars.front().readout, "-inf");
    EXPECT_FALSE (bars.front().red);
}

TEST (LevelStrip, ColumnOfFortyPixelsHasThirteenSegments)
{
    BrevoxProcessor processor;
    setMeters (processor, -12.0f, -6.0f, -100.0f, -100.0f);
    ui::LevelStrip strip (processor.parts().meters, processor.parts().road, processor.parts().parameters, ui::LevelStrip::input);
    // The knob's top is at 208 - 80 = 128, so the region runs from 52 to 124.
    strip.setSize (78, 24 + 72 + 40 + 72); // meters 72 high: readout 20, gap 8, slack 4, column 40
    const auto segments = segmentsOf (paintStrip (strip));
    // 40 / 3 is rounded down: a segment that does not fit whole is left out.
    EXPECT_EQ (segments.lit + segments.dim, 13);
    // 5/7 of 40 is about 28.6: segment 9 starts at 27 and is lit, segment 10 would start at 30 and
    // stays dim.
    EXPECT_EQ (segments.lit, 10); // -12 dB is 5/7 of the scale: segments 0..9 start below it

    // The region is now 33 high, which leaves 33 - 32 = 1. Dividing by 3 would give no segment at
    // all, hence the minimum of one.
    strip.setSize (78, 24 + 72 + 40 + 33); // a column of 1 pixel still has a segment
    const auto tiny = segmentsOf (paintStrip (strip));
    EXPECT_EQ (tiny.lit + tiny.dim, 1);
}

TEST (LevelStrip, OnlyTheSideThatReachedFullScaleReadsClipped)
{
    BrevoxProcessor processor;
    testing_support::RigFonts fonts;
    ui::LevelStrip strip (processor.parts().meters, processor.parts().road, processor.parts().parameters, ui::LevelStrip::output);
    strip.setSize (104, 450);
    struct Case
    {
        const char* name;
        bool clipLight, mono;
        float left, right;
        std::vector<ShownBar> bars; // label, readout, red readout
    };
    // In stereo the clip light is shared, so a side turns red when the light is lit and its own
    // hold is practically at full scale: -0.03 qualifies, -0.3 does not. In mono a single bar is
    // left to carry the light, and the same -0.3 is red. With the light off even 0.0 stays plain.
    // -0.03 rounds to "-0.0", sign included.
    const Case cases[] = {
        { "clip lit, left -0.03 dB, right -2 dB", true, false, -0.03f, -2.0f, { { "L", "-0.0", true }, { "R", "-2.0", false } } },
        { "clip lit, left -0.3 dB", true, false, -0.3f, -2.0f, { { "L", "-0.3", false }, { "R", "-2.0", false } } },
        { "clip off", false, false, 0.0f, 0.0f, { { "L", "0.0", false }, { "R", "0.0", false } } },
        { "mono: one bar with the larger hold", true, true, -9.0f, -0.3f, { { "M", "-0.3", true } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setMeters (processor, -100.0f, -100.0f, c.left, c.right);
        // Set in each case, so a light lit by the case before does not carry over.
        tv::MetersProbe { processor.parts().meters }.outputClip() = c.clipLight;
        processor.parts().road.setMonoOutput (c.mono);
        // The number of expected bars also sets how the region is cut: the mono case reads one
        // slot over its whole width.
        const auto bars = shownBars (strip, (int) c.bars.size());
        for (size_t i = 0; i < bars.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (bars[i].label, c.bars[i].label);
            EXPECT_EQ (bars[i].readout, c.bars[i].readout);
            EXPECT_EQ (bars[i].red, c.bars[i].red);
        }
    }
    processor.parts().road.setMonoOutput (false);
}

TEST (LevelStrip, HoldNearFullScaleIsMarkedRed)
{
    BrevoxProcessor processor;
    // The level stays silent, so no segment is lit in the same red as the mark.
    setMeters (processor, -100.0f, -0.3f, -100.0f, -100.0f);
    ui::LevelStrip strip (processor.parts().meters, processor.parts().road, processor.parts().parameters, ui::LevelStrip::input);
    strip.setSize (78, 450);
    const auto painting = paintStrip (strip);
    const auto marks = painting.colourFills (juce::Colour (0xffff453a));
    const float bottom = 54.0f + 282.0f;
    // The hold's height is measured up from the column's bottom, and the mark starts one pixel
    // above it. At -0.3 dB the fraction is about 0.993, which puts the mark's top near 55.
    const float expectedTop = bottom - 282.0f * ui::meterFraction (-0.3f) - 1.0f;
    bool found = false;
    // The mark is recognised by its height among all the red fills, whatever else is painted in
    // that colour.
    for (const auto& m : marks)
        found = found || std::abs (m.outline.getBounds().getY() - expectedTop) < 0.01f;
    EXPECT_TRUE (found);

    // A hold of -0.6 dB is far enough from full scale for the white mark, so the change to red
    // lies between the two values.
    setMeters (processor, -100.0f, -0.6f, -100.0f, -100.0f);
    EXPECT_FALSE (paintStrip (strip).colourFills (juce::Colour (0xd9ffffff)).empty());
}

TEST (LevelStrip, RoutingLineNamesTheChannelsInUse)
{
    // The language is shared by the whole program, so it is put back at the end. The checks are
    // EXPECTs, which let a failing test still get there.
    const auto before = ui::currentLanguage();
    ui::setLanguage (ui::Language::portuguese);
    testing_support::RigFonts fonts;
    {
        // Without a session the strips have no device to ask, and they show fixed captions: the
        // input without a number, the output as the first pair.
        BrevoxProcessor lone;
        ui::LevelStrip loneInput (lone.parts().meters, lone.parts().road, lone.parts().parameters, ui::LevelStrip::input);
        ui::LevelStrip loneOutput (lone.parts().meters, lone.parts().road, lone.parts().parameters, ui::LevelStrip::output);
        loneInput.setSize (104, 450);
        loneOutput.setSize (104, 450);
        EXPECT_EQ (routingLine (loneInput), "ENTRADA");
        EXPECT_EQ (routingLine (loneOutput), drawn (ui::upper (ui::tr ("Saidas 1/2"))));
    }

    testing_support::SessionWithProcessor app;
    app.open ("Desk");
    auto setup = app.devices.getAudioDeviceSetup();
    // While these flags are set, the device manager chooses the channels itself and ignores the
    // two masks below.
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
    setup.inputChannels.clear();
    // Bits count from 0 and the captions from 1: bit 1 reads as input 2, and bits 2 and 3 read as
    // outputs 3/4.
    setup.inputChannels.setBit (1);
    setup.outputChannels.clear();
    setup.outputChannels.setRange (2, 2, true);
    app.devices.setAudioDeviceSetup (setup, true);
    auto& p = app.processor;
    ui::LevelStrip input (p.parts().meters, p.parts().road, p.parts().parameters, ui::LevelStrip::input, &app.session),
        output (p.parts().meters, p.parts().road, p.parts().parameters, ui::LevelStrip::output, &app.session);
    input.setSize (104, 450);
    output.setSize (104, 450);
    EXPECT_EQ (routingLine (input), "ENTRADA2");
    const auto outputs = drawn (ui::upper (ui::tr ("Saidas")));
    EXPECT_EQ (routingLine (output), outputs + "3/4");
    app.processor.parts().road.setMonoOutput (true);
    // Mono output keeps the pair's numbers and adds an M.
    EXPECT_EQ (routingLine (output), outputs + "3/4M");
    app.processor.parts().road.setMonoOutput (false);

    // (JUCE keeps a device with neither inputs nor outputs as it was, so each side goes on its own.)
    setup.inputChannels.clear();
    // The outputs are still 3/4 here, so the device stays open with one side.
    app.devices.setAudioDeviceSetup (setup, true);
    EXPECT_EQ (routingLine (input), drawn (ui::upper (ui::tr ("Sem entrada"))));
    // An input comes back in the same step that takes the outputs away, so the setup never has
    // both sides empty.
    setup.inputChannels.setBit (0);
    setup.outputChannels.clear();
    app.devices.setAudioDeviceSetup (setup, true);
    EXPECT_EQ (routingLine (input), "ENTRADA1");
    EXPECT_EQ (routingLine (output), drawn (ui::upper (ui::tr ("Sem saida"))));
    ui::setLanguage (before);
}

TEST (LevelStrip, KnobFollowsItsGainParameter)
{
    struct Case
    {
        double db;
        const char* text; // the caption under the knob, without blanks
    };
    testing_support::RigFonts fonts;
    BrevoxProcessor processor;
    ui::LevelStrip input (processor.parts().meters, processor.parts().road, processor.parts().parameters, ui::LevelStrip::input),
        output (processor.parts().meters, processor.parts().road, processor.parts().parameters, ui::LevelStrip::output);
    input.setSize (78, 450);
    // A gain above zero carries a plus sign, while zero has no sign.
    for (const auto& c : { Case { 0.0, "0.0dB" }, Case { 2.5, "+2.5dB" }, Case { -3.0, "-3.0dB" } })
    {
        SCOPED_TRACE (c.text);
        // The synchronous notification runs the listeners before the call returns, so caption and
        // parameter can be read at once without a message loop.
        testing_support::gainKnobOf (input).setValue (c.db, juce::sendNotificationSync);
        EXPECT_EQ (pictureOf (input).textIn ({ 0, 424, input.getWidth(), 14 }), c.text);
    }

    testing_support::gainKnobOf (input).setValue (6.0, juce::sendNotificationSync);
    // The raw value is in decibels, not scaled to 0..1. Different gains on the two knobs would
    // reveal strips tied to the same parameter.
    EXPECT_FLOAT_EQ (processor.parts().parameters.getRawParameterValue ("in_gain")->load(), 6.0f);
    testing_support::gainKnobOf (output).setValue (-12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.parts().parameters.getRawParameterValue ("out_gain")->load(), -12.0f);
    EXPECT_EQ (testing_support::gainKnobOf (input).getDoubleClickReturnValue(), 0.0);
}
} // namespace

using PaintedStrip = testing_support::PaintedAreas<ui::LevelStrip>;

TEST (LevelStrip, OnScreenRepaintsOnlyTheMeterWhoseReadingChanged)
{
    if (! testing_support::OnScreen::available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    BrevoxProcessor processor;
    tv::Meters meters { processor.parts().tuner }; // readings of the test's own: the processor's timer updates its own
    tv::MetersProbe probe { meters };
    // Everything starts at silence before the strip exists, so its ticks find no change until the
    // test makes one.
    probe.level().fill (-100.0f);
    probe.hold().fill (-100.0f);
    PaintedStrip strip (meters, processor.parts().road, processor.parts().parameters, ui::LevelStrip::output);
    testing_support::OnScreen window (strip, 104, 450);
    // The strip's ticks run 30 times a second: a few to settle, then over 36 of them nothing is repainted.
    constexpr int tickHz = 30;
    // The window's first paint has to come before the record is cleared, or it would count as a
    // repaint at rest.
    ASSERT_TRUE (testcat::pumpUntil ([&] { return ! strip.painted.isEmpty(); }, 30000));
    ASSERT_TRUE (testcat::pumpTicks (3, tickHz));

    strip.painted.clear();
    // 36 ticks at 30 a second make 1.2 seconds of rest.
    ASSERT_TRUE (testcat::pumpTicks (36, tickHz));
    EXPECT_TRUE (strip.painted.isEmpty()) << "at rest nothing is repainted";

    // One level changes and its hold does not, which is enough to call for a repaint of that
    // meter.
    probe.level()[tv::Meters::outputLeftMeter] = -12.0f;
    EXPECT_TRUE (testcat::pumpUntil ([&] { return ! strip.painted.isEmpty(); }, 30000));
    const auto leftSlot = meterRegionOf (strip).withWidth (meterRegionOf (strip).getWidth() / 2);
    // The bounds enclose everything painted since the clearing, so a repaint of the right meter or
    // the title would stretch them beyond the left slot, x 8 to 52.
    EXPECT_TRUE (leftSlot.contains (strip.painted.getBounds())) << strip.painted.getBounds().toString();
}
