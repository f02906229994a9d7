// The stage view's header band: the wordmark, the bank and tempo read-outs with the beat lamp, the wide buttons.
#include "tests/app/BrevoxProcessorProbe.h"
#include "tests/ui/stage/GigViewHarness.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::drawn;
using testing_support::GigViewTest;
using testing_support::Picture;
using testing_support::textOf;
using ui::GigViewOverlay;

using GigViewHeader = GigViewTest;

TEST_F (GigViewHeader, WordmarkAndBankReadOut)
{
    const auto header = paintView();
    const auto wordmark = header.glyphsIn (testing_support::wordmarkArea);
    ASSERT_EQ (textOf (wordmark), "TarvolenGIGVIEW");
    EXPECT_EQ (wordmark[0].colour, juce::Colour (0xfff2f2f5));
    EXPECT_EQ (wordmark[4].colour, testing_support::amber);
    EXPECT_GT (wordmark[4].origin.x, wordmark[3].origin.x);
    EXPECT_LE (wordmark[3].origin.y, 38.0f); // the top line ends at y 38
    EXPECT_GT (wordmark[8].origin.y, 38.0f);  // "GIG VIEW" starts there
    EXPECT_EQ (header.textIn (testing_support::bankBoxArea), "") << "nothing in the bank box outside preset mode";

    setMode (tv::Footswitches::preset);
    const struct { int bank; const char* number; } banks[] = { { 0, "01" }, { 9, "10" }, { 99, "100" } };
    // The bank readout goes as far as the presets do: fill 99 banks so that bank 100 is there to show.
    for (int i = 0; i < 99 * tv::PresetLibrary::presetsPerBank; ++i)
        tv::PresetLibrary::presetFolder().getChildFile ("Filler " + juce::String (i).paddedLeft ('0', 3) + ".json").replaceWithText ("{}");
    p.parts().presets.rereadPresetList();
    for (const auto& b : banks)
    {
        SCOPED_TRACE (b.bank);
        p.parts().presets.stepPresetBank (b.bank - p.parts().presets.getPresetBank());
        const auto picture = paintView();
        EXPECT_EQ (picture.textIn (testing_support::bankBoxArea), drawn (ui::tr ("BANCO")) + b.number);
        const auto digits = picture.glyphsIn (testing_support::bankBoxArea.withTrimmedTop (22));
        ASSERT_FALSE (digits.empty());
        EXPECT_EQ (digits[0].colour, juce::Colour (0xffffb04a));
        EXPECT_EQ (digits[0].font.getTypefaceName(), "TV Mono");
    }
}

TEST_F (GigViewHeader, BeatLampFollowsTheLastTap)
{
    auto& clock = BrevoxProcessorProbe { p }.clock();
    clock.prepare (48000.0);
    p.parts().tempo.restore (120.0, false);
    p.parts().tempo.readTempo (nullptr, true); // publishes 120 as the tempo in use
    clock.advance ((int) (1000 - clock.samples()));
    p.parts().footswitches.tapTempo (-1.0); // the beat starts at sample 1000
    const struct { std::int64_t samples; juce::uint8 coreAlpha; } moments[] = {
        { 1000 + 48000, 255 },       // one second after the tap: beat 2, full
        { 1000 + 48000 + 3000, 172 }, // an eighth of a beat later: a = 0.675
        { 1000 + 48000 + 6000, 89 },  // a quarter of a beat on: the lamp rests
    };
    for (const auto& m : moments)
    {
        SCOPED_TRACE (m.coreAlpha);
        clock.advance ((int) (m.samples - clock.samples()));
        const auto picture = paintView();
        EXPECT_TRUE (picture.filledWith (juce::Colour (0xffff453a).withAlpha (m.coreAlpha)));
        EXPECT_TRUE (picture.filledWith (juce::Colour (0x2eff453a)));
        EXPECT_EQ (picture.textIn (testing_support::tempoBoxArea), "120.0BPM");
    }
}

TEST_F (GigViewHeader, LabelButtonKeepsItsIconAndTextInsideItsFace)
{
    struct OpenLabelButton : GigViewOverlay::LabelButton
    {
        using LabelButton::LabelButton;
        using LabelButton::paintButton;
    };
    juce::Rectangle<float> iconBox;
    OpenLabelButton button ("Renomear todas as cenas de uma vez",
                            [&] (juce::Graphics&, juce::Rectangle<float> box, juce::Colour) { iconBox = box; });
    button.setSize (100, 46);
    const auto paint = [&] (bool highlighted) {
        return Picture (100, 46, [&] (juce::Graphics& g) { button.paintButton (g, highlighted, false); });
    };

    // Face 1..99: icon and cut text stay 4 px inside it, without an ellipsis.
    const auto cut = paint (false);
    EXPECT_FLOAT_EQ (iconBox.getX(), 5.0f);
    EXPECT_FLOAT_EQ (iconBox.getY(), 15.0f);
    ASSERT_FALSE (cut.glyphs.empty());
    EXPECT_FLOAT_EQ (cut.glyphs.front().origin.x, 29.0f);
    const auto shown = cut.textIn ({ 0, 0, 100, 46 });
    EXPECT_GE (shown.length(), 5);
    EXPECT_TRUE (drawn (button.getButtonText()).startsWith (shown));
    EXPECT_EQ (cut.pixelsNear ({ 95, 14, 4, 18 }, juce::Colour (0xfff2f2f5), 60), 0);
    EXPECT_GT (cut.pixelsNear ({ 29, 14, 62, 18 }, juce::Colour (0xfff2f2f5), 60), 0);

    // The group is centred on the face: 16 px icon, 8 px gap, the text.
    button.setButtonText ("Editar");
    paint (false);
    const float textWidth = std::floor (juce::Font (12.5f, juce::Font::bold).getStringWidthFloat ("Editar"));
    EXPECT_FLOAT_EQ (iconBox.getX(), 1.0f + (98.0f - (textWidth + 26.0f)) / 2.0f);

    // Toggled on, the face is amber and ignores hover.
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = paint (false), onHover = paint (true);
    for (int y = 0; y < 46; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ (on.image.getPixelAt (x, y), onHover.image.getPixelAt (x, y));
    EXPECT_EQ (on.glyphs.front().colour, juce::Colour (0xff1a1006));
    EXPECT_GT (on.pixelsNear ({ 2, 20, 4, 6 }, juce::Colour (0xffff9f2e), 40), 0);
}
} // namespace
