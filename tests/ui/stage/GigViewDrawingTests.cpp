// What the stage view draws: header read-outs, the header buttons, footswitch and scene cards, the preset list.
#include "tests/ui/stage/GigViewHarness.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::drawn;
using testing_support::GigViewTest;
using testing_support::Picture;
using ui::GigViewOverlay;

// Puts the processor or the view into a known state, renders off screen with paintView(), then
// checks the characters, fonts, fills and pixels that Picture recorded. A Picture is a record of
// one paint, so state must be set before it is taken, and another has to be taken after a change.
// The fixture supplies the view and the processor `p`; setMode() also runs the view's timer
// callback, so the view catches up with the new foot mode before it is painted. The helpers turn
// recorded glyphs into text and count strokes in the rendered image.
const juce::Colour amber (0xffff9f1f);

using GigViewDrawing = GigViewTest;

/** The glyphs of the big name of a card: those in the title face. */
std::vector<testing_support::TextRecorder::Glyph> nameGlyphs (const Picture& picture, juce::Rectangle<int> card)
{
    // Title-face text drawn with extra letter spacing is left out by the kerning test. The result
    // can be empty, so a caller has to check that before indexing it.
    std::vector<testing_support::TextRecorder::Glyph> found;
    for (const auto& glyph : picture.glyphsIn (card))
        if (glyph.font.getTypefaceName() == "TV Title" && glyph.font.getExtraKerningFactor() == 0.0f)
            found.push_back (glyph);
    return found;
}

juce::String textOf (const std::vector<testing_support::TextRecorder::Glyph>& glyphs)
{
    // Joins characters in recorded order and ignores their positions. Spaces do not show up, which
    // is why "GIG VIEW" is expected as "GIGVIEW".
    juce::String text;
    for (const auto& glyph : glyphs)
        text += juce::String::charToString (glyph.character);
    return text;
}

TEST_F (GigViewDrawing, WordmarkAndBankReadOut)
{
    const auto header = paintView();
    const auto wordmark = header.glyphsIn (view->wordmarkArea);
    // Must stop the test on failure, because fixed positions are indexed next: 0 to 3 are "Tarv",
    // 4 is the "o" where the amber starts, 8 is the "G" of the second line.
    ASSERT_EQ (textOf (wordmark), "TarvolenGIGVIEW");
    EXPECT_EQ (wordmark[0].colour, juce::Colour (0xfff2f2f5));
    EXPECT_EQ (wordmark[4].colour, amber);
    EXPECT_GT (wordmark[4].origin.x, wordmark[3].origin.x);
    EXPECT_LE (wordmark[3].origin.y, 38.0f); // the top line ends at y 38
    EXPECT_GT (wordmark[8].origin.y, 38.0f);  // "GIG VIEW" starts there
    EXPECT_EQ (header.textIn (view->bankBox), "") << "nothing in the bank box outside preset mode";

    setMode (tv::Footswitches::preset);
    // Banks count from 0 but are shown from 1, padded to two digits: 0 gives "01", 9 gives "10",
    // and 99 needs a third digit.
    const struct { int bank; const char* number; } banks[] = { { 0, "01" }, { 9, "10" }, { 99, "100" } };
    // The bank readout goes as far as the presets do: fill 99 banks so that bank 100 is there to show.
    for (int i = 0; i < 99 * tv::PresetLibrary::presetsPerBank; ++i)
        tv::PresetLibrary::presetFolder().getChildFile ("Filler " + juce::String (i).paddedLeft ('0', 3) + ".json").replaceWithText ("{}");
    // The filler files were written straight into the folder, so the list has to be read again
    // before the bank can step that far.
    p.presets.rereadPresetList();
    for (const auto& b : banks)
    {
        SCOPED_TRACE (b.bank);
        // The step is relative, so the current bank is subtracted to land on an absolute one:
        // going from bank 9 to bank 99 steps by 90.
        p.presets.stepPresetBank (b.bank - p.presets.getPresetBank());
        const auto picture = paintView();
        EXPECT_EQ (picture.textIn (view->bankBox), drawn (ui::tr ("BANCO")) + b.number);
        // Cutting 22 px off the top drops the "BANCO" label, leaving the number's digits as the
        // first glyphs.
        const auto digits = picture.glyphsIn (view->bankBox.withTrimmedTop (22));
        ASSERT_FALSE (digits.empty());
        EXPECT_EQ (digits[0].colour, juce::Colour (0xffffb04a));
        EXPECT_EQ (digits[0].font.getTypefaceName(), "TV Mono");
    }
}

TEST_F (GigViewDrawing, BeatLampFollowsTheLastTap)
{
    // At 48000 samples a second and 120 BPM a beat lasts 24000 samples; the moments below are
    // measured in that unit.
    p.clock.prepare (48000.0);
    p.tempo.restore (120.0, false);
    p.tempo.readTempo (nullptr, true); // publishes 120 as the tempo in use
    // advance() takes a distance, not a position, so the difference brings the counter to 1000
    // wherever it stood.
    p.clock.advance ((int) (1000 - p.clock.samples()));
    p.footswitches.tapTempo (-1.0); // the beat starts at sample 1000
    // The alpha falls in a straight line from 1 to 0.35 over the first quarter beat. At 3000
    // samples, an eighth of a beat, it is 1 - 0.65 / 2 = 0.675, and 0.675 * 255 gives 172; at rest
    // 0.35 * 255 gives 89. The entries must stay in ascending order, since the clock is only moved
    // forward.
    const struct { std::int64_t samples; juce::uint8 coreAlpha; } moments[] = {
        { 1000 + 48000, 255 },       // one second after the tap: beat 2, full
        { 1000 + 48000 + 3000, 172 }, // an eighth of a beat later: a = 0.675
        { 1000 + 48000 + 6000, 89 },  // a quarter of a beat on: the lamp rests
    };
    for (const auto& m : moments)
    {
        SCOPED_TRACE (m.coreAlpha);
        p.clock.advance ((int) (m.samples - p.clock.samples()));
        const auto picture = paintView();
        EXPECT_TRUE (picture.filledWith (juce::Colour (0xffff453a).withAlpha (m.coreAlpha)));
        // This second fill keeps the same alpha at all three moments; only the core follows the
        // beat.
        EXPECT_TRUE (picture.filledWith (juce::Colour (0x2eff453a)));
        EXPECT_EQ (picture.textIn (view->tempoBox), "120.0BPM");
    }
}

TEST_F (GigViewDrawing, LabelButtonKeepsItsIconAndTextInsideItsFace)
{
    // The using-declarations take over the constructors and make paintButton callable from the
    // test, so the hover state can be passed in directly.
    struct OpenLabelButton : GigViewOverlay::LabelButton
    {
        using LabelButton::LabelButton;
        using LabelButton::paintButton;
    } button ("Renomear todas as cenas de uma vez");
    juce::Rectangle<float> iconBox;
    // Draws nothing and only notes the box it is given. iconBox therefore holds the layout of the
    // latest paint, and the pixels counted later come from the text and the face alone.
    button.icon = [&] (juce::Graphics&, juce::Rectangle<float> box, juce::Colour) { iconBox = box; };
    button.setSize (100, 46);
    const auto paint = [&] (bool highlighted) {
        return Picture (100, 46, [&] (juce::Graphics& g) { button.paintButton (g, highlighted, false); });
    };

    // Face 1..99: icon and cut text stay 4 px inside it, without an ellipsis.
    const auto cut = paint (false);
    // The face starts at x 1, plus the 4 px inset. The icon is centred in the height: (46 - 16) /
    // 2 = 15.
    EXPECT_FLOAT_EQ (iconBox.getX(), 5.0f);
    EXPECT_FLOAT_EQ (iconBox.getY(), 15.0f);
    ASSERT_FALSE (cut.glyphs.empty());
    // The text follows the icon at 5 + 16 + 8 = 29.
    EXPECT_FLOAT_EQ (cut.glyphs.front().origin.x, 29.0f);
    const auto shown = cut.textIn ({ 0, 0, 100, 46 });
    // A lower bound on the length is needed because an empty string would pass the prefix check
    // below. That check also rules out an ellipsis, which is not part of the full label.
    EXPECT_GE (shown.length(), 5);
    EXPECT_TRUE (drawn (button.getButtonText()).startsWith (shown));
    // Columns 95 to 98 are the last 4 px of the face and must hold no text colour. The next check
    // finds that colour further left, so a label that was not drawn at all cannot pass.
    EXPECT_EQ (cut.pixelsNear ({ 95, 14, 4, 18 }, juce::Colour (0xfff2f2f5), 60), 0);
    EXPECT_GT (cut.pixelsNear ({ 29, 14, 62, 18 }, juce::Colour (0xfff2f2f5), 60), 0);

    // The group is centred on the face: 16 px icon, 8 px gap, the text.
    button.setButtonText ("Editar");
    // Painted only to refresh iconBox for the new label.
    paint (false);
    const float textWidth = std::floor (juce::Font (12.5f, juce::Font::bold).getStringWidthFloat ("Editar"));
    // The 26 is icon and gap, 24 px, plus 2 px more. A text 40 px wide would put the icon at 1 +
    // (98 - 66) / 2 = 17.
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

TEST_F (GigViewDrawing, NameSizeFollowsTheCardWidth)
{
    // At the same view width scene cards are about twice as wide as stomp cards, so both the mode
    // and the view width vary the card.
    const struct { int width; tv::Footswitches::FootMode mode; int cardWidth; float size; } cases[] = {
        { 1320, tv::Footswitches::stomp, 195, 24.0f },
        { 1320, tv::Footswitches::scene, 410, 34.0f },
        { 988, tv::Footswitches::scene, 300, 27.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cardWidth);
        // The new view has to be in place before setMode(), which runs the timer callback of
        // whichever view is current.
        view = makeView (true, c.width, 870);
        setMode (c.mode);
        const auto card = view->cardBounds (0);
        // The expected font size holds only for this card width, so a layout change stops here
        // instead of showing up as a wrong size.
        ASSERT_EQ (card.getWidth(), c.cardWidth);
        const auto glyphs = nameGlyphs (paintView(), card);
        ASSERT_FALSE (glyphs.empty());
        EXPECT_FLOAT_EQ (glyphs[0].font.getHeight(), c.size);
    }
}

TEST_F (GigViewDrawing, UnassignedFootswitchCard)
{
    // Cards count from 0, so card 4 is the one labelled FS5.
    const auto card = view->cardBounds (4);
    for (const bool edit : { false, true })
    {
        SCOPED_TRACE (edit);
        view->editMode = edit;
        const auto picture = paintView();
        EXPECT_TRUE (picture.filledWith (juce::Colour (0x593a3c45)));
        const auto name = nameGlyphs (picture, card);
        EXPECT_EQ (textOf (name), drawn (ui::tr ("vazio")));
        EXPECT_EQ (name[0].colour, juce::Colour (0xff4d4f58));
        // Number, name and caption; no state line.
        EXPECT_EQ (picture.textIn (card), "FS5" + drawn (ui::tr ("vazio")) + drawn (ui::tr (edit ? "toque para configurar" : "sem bloco")));
    }
}

TEST_F (GigViewDrawing, CardColourIsTheChosenOneOrTheFirstBlocksCategory)
{
    auto& delay = block (2);
    // The order of these two assignments matters: the block assigned first gives the card its
    // colour, name and caption, and the second only adds to the count.
    p.rig.assignFootswitch (2, delay.uid);
    p.rig.assignFootswitch (2, block (0).uid);
    delay.on = false;
    const auto card = view->cardBounds (2);
    // Labelled and off: the outline in the colour at alpha 0x73.
    EXPECT_TRUE (paintView().filledWith (juce::Colour (0x7336d9e0))) << "a delay first gives the delay accent";
    // A chosen colour replaces the category accent while the outline keeps its alpha of 0x73; the
    // old accent must be gone altogether.
    p.rig.footswitchColours[2] = 0xffa78bfa;
    auto picture = paintView();
    EXPECT_TRUE (picture.filledWith (juce::Colour (0x73a78bfa)));
    EXPECT_FALSE (picture.filledWith (juce::Colour (0x7336d9e0)));
    // Number, state line, name, caption.
    EXPECT_EQ (picture.textIn (card), "FS3" + drawn (ui::tr ("DESLIGADO")) + drawn (delay.type->name) + "+1" + drawn (ui::tr ("Delay")));

    delay.on = true;
    picture = paintView();
    EXPECT_TRUE (picture.filledWith (juce::Colour (0xffa78bfa)));
    EXPECT_TRUE (picture.textIn (card).startsWith ("FS3" + drawn (ui::tr ("LIGADO")) + drawn (delay.type->name)));
    EXPECT_EQ (nameGlyphs (picture, card)[0].colour, juce::Colours::white);
}

TEST_F (GigViewDrawing, ParameterOnlyFootswitchIsOnExactlyWhileItsSwitchIs)
{
    view = makeView (true, 1920, 870); // cards wide enough for the whole caption
    auto& delay = block (2);
    // The empty list means the footswitch switches no block, so the card can take its state only
    // from the switch parameter. Index 1 is the second footswitch, whose parameter is "fs2".
    p.rig.setFootswitchFunctions (1, {}, { { delay.uid, "mix", 20.0f, 60.0f } });
    const auto card = view->cardBounds (1);
    const auto arrows = juce::String::fromUTF8 ("\xe2\x87\x84");
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on);
        setPlainParameter ("fs2", on ? 1.0f : 0.0f);
        const auto picture = paintView();
        const auto name = nameGlyphs (picture, card);
        ASSERT_FALSE (name.empty());
        EXPECT_EQ (name[0].colour, on ? juce::Colours::white : juce::Colour (0xd1f2f2f5));
        EXPECT_EQ (picture.filledWith (juce::Colour (0x7336d9e0)), ! on) << "the outline of a labelled card that is off";
        // Its name is "off ⇄ on"; the functions mark and the caption count its one function.
        EXPECT_EQ (textOf (name), drawn (p.footswitches.footswitchStateText (1, false) + arrows + p.footswitches.footswitchStateText (1, true)));
        const auto text = picture.textIn (card);
        EXPECT_TRUE (text.startsWith ("FS2" + arrows)) << text;
        EXPECT_TRUE (text.contains (drawn (delay.type->name + juce::String::fromUTF8 (" \xc2\xb7 1 ") + ui::tr ("funcao")))) << text;
    }
}

/** Going down the column through the middle of what is lit in `area`: how many separate strokes it crosses. */
int strokesDownTheMiddle (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Adds up the differences of the three channels, so softened edges still count as lit. Against
    // white, a grey of 206 differs by 147 and is lit; 205 differs by 150 and is not. Alpha is
    // ignored.
    const auto lit = [&] (int x, int y) {
        const auto p = image.getPixelAt (x, y);
        return std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen()) + std::abs (p.getBlue() - colour.getBlue()) < 150;
    };
    // Starts inside out so that the first lit pixel sets both edges. If nothing is lit, the column
    // probed below is simply the middle of the area, which is dark, and the result is 0.
    int left = area.getRight(), right = area.getX();
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (lit (x, y))
                left = std::min (left, x), right = std::max (right, x);
    int strokes = 0;
    bool inStroke = false;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const bool on = lit ((left + right) / 2, y);
        // Counts only the step from dark to lit, so a thick stroke counts once: dark, lit, lit,
        // dark, lit gives 2.
        strokes += on && ! inStroke ? 1 : 0;
        inStroke = on;
    }
    return strokes;
}

TEST_F (GigViewDrawing, SwapArrowsAreDrawnInTheFacesThatLackThem)
{
    // Without a glyph of their own the faces draw their empty-box glyph, one solid block, in place of the arrows.
    const Picture line (120, 40, [] (juce::Graphics& g) {
        // A black ground keeps everything but the glyph far from the white being looked for.
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        g.setFont ({ "TV Title", 24.0f, juce::Font::plain });
        g.drawText (juce::String::fromUTF8 ("\xe2\x87\x84"), 0, 0, 120, 40, juce::Justification::centred);
    });
    EXPECT_EQ (strokesDownTheMiddle (line.image, { 0, 0, 120, 40 }, juce::Colours::white), 2) << "an arrow above an arrow";

    // The functions mark of a card: a 22 x 18 box after "FS 2" holding the amber arrows.
    p.rig.setFootswitchFunctions (1, {}, { { block (2).uid, "mix", 20.0f, 60.0f } });
    const auto inner = view->cardBounds (1).getTopLeft() + juce::Point<int> (18, 16);
    // Measured with the space, as the card draws it; the recorded text reads "FS2" because spaces
    // are dropped there.
    const float numberWidth = juce::Font ("TV Mono", 11.0f, juce::Font::bold).getStringWidthFloat ("FS 2");
    // Must match where the card places the mark: 8 px after the number, 6 px below the inner top
    // edge, with the fraction of x cut off.
    const juce::Rectangle<int> mark ((int) ((float) inner.x + numberWidth + 8.0f), inner.y + 6, 22, 18);
    EXPECT_EQ (strokesDownTheMiddle (paintView().image, mark, juce::Colour (0xffffb04a)), 2);
}

TEST_F (GigViewDrawing, SceneCards)
{
    p.rig.sceneNames[2] = "Solo";
    setMode (tv::Footswitches::scene);
    // The plain value counts scenes from 0, so 1 makes scene B, on card FS2, the current one.
    setPlainParameter ("snapshot", 1.0f);
    const auto picture = paintView();
    for (int scene = 0; scene < 6; ++scene)
    {
        SCOPED_TRACE (scene);
        const auto text = picture.textIn (view->cardBounds (scene));
        const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + scene));
        // An unnamed scene falls back to "Cena" and its letter. Card 0 thus reads "FS1", "Cena",
        // "A", while card 2 reads "FS3", "Solo", "Cena", "C".
        const auto expectedName = scene == 2 ? juce::String ("Solo") : drawn (ui::trAuto ("Cena " + letter));
        // The current scene reads "ATIVA"; a named one shows its letter under the name.
        EXPECT_EQ (text, "FS" + juce::String (scene + 1) + (scene == 1 ? drawn (ui::tr ("ATIVA")) : juce::String()) + expectedName
                             + (scene == 2 ? drawn (ui::tr ("Cena")) + letter : juce::String()));
    }
    EXPECT_TRUE (picture.filledWith (amber)) << "the current scene's outline";
}

TEST_F (GigViewDrawing, PresetListAroundTheCurrentPreset)
{
    const auto files = savePresets (3);
    setMode (tv::Footswitches::preset);
    // Lists the rows from the furthest following preset to the furthest previous one, so the
    // expected arrays run backwards through the bank. The current row is read 20 px beyond its
    // area above and below.
    const auto rows = [&] (const Picture& picture) {
        return juce::StringArray { picture.textIn (view->nextPreset2Area), picture.textIn (view->nextPresetArea),
                                   picture.textIn (view->currentPresetArea.expanded (0, 20)), picture.textIn (view->previousPresetArea),
                                   picture.textIn (view->previousPreset2Area) };
    };
    const auto empty = drawn (ui::tr ("vazio"));
    const auto start = juce::String::fromUTF8 ("\xe2\x80\x94") + drawn (ui::upper (ui::tr ("inicio da lista"))) + juce::String::fromUTF8 ("\xe2\x80\x94");

    // An empty string means the preset loaded; anything else stops the test, since the rows depend
    // on it.
    ASSERT_EQ (p.presets.loadPreset (files[0]), juce::String());
    // Nothing comes before the first preset: the nearest previous row shows the start marker and
    // the one after it stays blank.
    EXPECT_EQ (rows (paintView()), (juce::StringArray { "01CPreset2", "01BPreset1", "01APreset0", start, "" }));

    ASSERT_EQ (p.presets.loadPreset (files[2]), juce::String());
    auto picture = paintView();
    // Past the last preset the slots go on counting, so C is followed by empty D and E.
    EXPECT_EQ (rows (picture), (juce::StringArray { "01E" + empty, "01D" + empty, "01CPreset2", "01BPreset1", "01APreset0" }));
    // The slot number comes first in the row, so the last glyph belongs to the word for an empty
    // slot.
    const auto beyond = picture.glyphsIn (view->nextPresetArea);
    EXPECT_TRUE (beyond.back().font.isItalic());
    EXPECT_EQ (beyond.back().colour, juce::Colour (0xff55575f));

    for (const auto& file : files)
        file.deleteFile();
    p.presets.rereadPresetList();
    // Leaves no file as the current preset, while the rig keeps its name. The row then shows "--"
    // instead of a slot, the following rows start at 01A, and there is no start marker.
    p.presets.restore ({}, juce::File());
    EXPECT_EQ (rows (paintView()), (juce::StringArray { "01B" + empty, "01A" + empty, "--Preset2", "", "" }));
}

TEST_F (GigViewDrawing, CurrentPresetNameShrinksUntilItFits)
{
    setMode (tv::Footswitches::preset);
    // The name may use the row's width less 260 px; this has to agree with what the view keeps
    // free.
    const float room = (float) view->currentPresetArea.getWidth() - 260.0f;
    // Sets the name, paints, and returns the height of the first title-face glyph in the row, or 0
    // if there is none, which fails every check below.
    const auto sizeOf = [&] (const juce::String& name) {
        p.rig.name = name;
        for (const auto& glyph : paintView().glyphsIn (view->currentPresetArea))
            if (glyph.font.getTypefaceName() == "TV Title")
                return glyph.font.getHeight();
        return 0.0f;
    };
    const auto width = [] (const juce::String& name, float size) { return juce::Font ("TV Title", size, juce::Font::plain).getStringWidthFloat (name); };

    EXPECT_FLOAT_EQ (sizeOf ("Solo"), 96.0f);
    EXPECT_FLOAT_EQ (sizeOf (juce::String::repeatedString ("W", 40)), 40.0f) << "at 40 even when it does not fit";
    // Has to be a name that fits neither at 96 nor only at 40, so that the search stops somewhere
    // between the two limits.
    const juce::String medium ("Limpo com chorus e delay");
    const float size = sizeOf (medium);
    EXPECT_LT (size, 96.0f);
    EXPECT_GT (size, 40.0f);
    // Sizes go down from 96 in steps of 4. The next two checks show that the largest fitting step
    // was taken: this size fits and one step more does not.
    EXPECT_EQ (std::fmod (96.0f - size, 4.0f), 0.0f);
    EXPECT_LE (width (medium, size), room);
    EXPECT_GT (width (medium, size + 4.0f), room);
}
} // namespace
