// The stage view's band of external plug-ins: its geometry and read-outs, the slots' looks, the click rules of
// a slot and its menu.
#include "tests/ui/stage/PluginHostHarness.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::drawn;
using testing_support::Picture;
using testing_support::PluginHostTest;
namespace strip = ui::strip;

using GigViewStrip = PluginHostTest;

/** The centres of the fills made in `colour`. */
std::vector<juce::Point<float>> centresOf (const Picture& picture, juce::Colour colour)
{
    // Gradient and image fills have no single colour, so isColour is asked before the colours are
    // compared.
    std::vector<juce::Point<float>> centres;
    for (const auto& fill : picture.fills)
        if (fill.type.isColour() && fill.type.colour == colour)
            centres.push_back (fill.outline.getBounds().getCentre());
    return centres;
}

// The rectangles come in the order they were painted, which the checks by index rely on.
std::vector<juce::Rectangle<float>> boundsOf (const Picture& picture, juce::Colour colour)
{
    std::vector<juce::Rectangle<float>> found;
    for (const auto& fill : picture.fills)
        if (fill.type.isColour() && fill.type.colour == colour)
            found.push_back (fill.outline.getBounds());
    return found;
}

// Switches the language for one scope. The destructor sets Portuguese, whatever was set before,
// because the other checks expect Portuguese texts; nested scopes would therefore not return to
// the outer language.
struct LanguageScope
{
    explicit LanguageScope (ui::Language language) { ui::setLanguage (language); }
    ~LanguageScope() { ui::setLanguage (ui::Language::portuguese); }
};

// Positions are fixed pixels at the editor's size, so moving a part of the band means changing the
// numbers here. Texts are read back from rectangles, colours from the fills.
TEST_F (GigViewStrip, BandGeometryAtTheEditorsSize)
{
    const auto picture = paintStrip();
    EXPECT_EQ (picture.textIn ({ 38, 826, 222, 16 }), drawn (ui::tr ("guitarra na interface")));
    EXPECT_TRUE (picture.textIn ({ 38, 777, 20, 18 }).startsWith ("IN"));
    // The scale's labels -60, -48, -36, -24, -12 and 0 are joined without gaps when read back.
    EXPECT_TRUE (picture.textIn ({ 38, 795, 222, 14 }).startsWith ("-60-48-36-24-120"));
    EXPECT_TRUE (picture.textIn ({ 1040, 781, 20, 20 }).startsWith ("L"));
    EXPECT_TRUE (picture.textIn ({ 1040, 801, 20, 20 }).startsWith ("R"));
    EXPECT_TRUE (picture.textIn ({ 1040, 821, 242, 14 }).startsWith ("-60-48"));

    // The "IN" bar: 152 px between its label and value columns, 6 px down its 18 px row.
    const auto bars = boundsOf (picture, juce::Colour (0xff07080a));
    ASSERT_EQ (bars.size(), 3u);
    // The row is 222 px wide from x 38: 20 px for the label, 152 px for the bar and 50 px for the
    // value. The output row of 242 px from x 1040 leaves 172 px in the same way.
    EXPECT_EQ (bars[0], juce::Rectangle<float> (58.0f, 780.0f, 152.0f, 12.0f));
    EXPECT_EQ (bars[1], juce::Rectangle<float> (1060.0f, 785.0f, 172.0f, 12.0f));

    std::vector<int> arrowsX;
    for (const auto c : centresOf (picture, juce::Colour (0xff4d4f58)))
    {
        EXPECT_NEAR (c.y, 806.0f, 0.6f);
        arrowsX.push_back (juce::roundToInt (c.x));
    }
    // Five arrows for four slots: one before the first slot, one between each pair and one after
    // the last.
    EXPECT_EQ (arrowsX, (std::vector<int> { 292, 474, 649, 824, 1008 }));

    // Four empty slots: dashed outlines, numbered, with the invitation; no load and no latency.
    EXPECT_EQ (boundsOf (picture, juce::Colour (0x29ffffff)).size(), 4u);
    // Each empty slot reads as its number counted from 1, a plus sign and the invitation.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (picture.textIn (stripAreas().slots[(size_t) k]), juce::String (k + 1) + "+" + drawn (ui::tr ("Adicionar plugin")));
    const auto title = picture.textIn (stripAreas().title);
    EXPECT_TRUE (title.contains ("CPU0%")) << title;
    EXPECT_TRUE (title.endsWith ("+0,0ms")) << title;
}

TEST_F (GigViewStrip, ReadOuts)
{
    // By the unrounded percentage: 35.3 reads "35%" in amber.
    const struct { float percent; juce::uint32 colour; } loads[] = {
        { 35.3f, 0xffffb020 }, { 35.0f, 0xff4ade80 }, { 61.0f, 0xffff453a }, { 60.0f, 0xffffb020 }, { 0.0f, 0xff4ade80 },
    };
    // The limits 35 and 60 themselves still have the lower colour: 35.0 is green, 35.3 amber, 60.0
    // amber and 61.0 red.
    for (const auto& c : loads)
    {
        SCOPED_TRACE (c.percent);
        EXPECT_EQ (strip::loadColour (c.percent), juce::Colour (c.colour));
    }
    // The load is kept as a fraction, so 0.353 stands for 35.3 %. The text rounds it to 35 while
    // the colour goes by the exact value.
    services::ExternalFxProbe { host }.pluginLoad() = 0.353f;
    const auto picture = paintStrip();
    for (const auto& glyph : picture.glyphsIn (stripAreas().title))
    {
        if (glyph.character == '%')
        {
            EXPECT_EQ (glyph.colour, juce::Colour (0xffffb020));
        }
    }
    EXPECT_TRUE (picture.textIn (stripAreas().title).contains ("CPU35%"));
    services::ExternalFxProbe { host }.pluginLoad() = 0.0f;

    // Samples times 1000 divided by the rate: 256 at 48000 gives 5.33 and is shown with one
    // decimal. With the rate counted as 1, 3 samples give 3000.
    const struct { double samples, rate; const char* portuguese; const char* english; } latencies[] = {
        { 256.0, 48000.0, "+5,3 ms", "+5.3 ms" },
        { 0.0, 48000.0, "+0,0 ms", "+0.0 ms" },
        { 3.0, 0.0, "+3000,0 ms", "+3000.0 ms" }, // no device yet: the rate counts as 1
    };
    for (const auto& c : latencies)
    {
        SCOPED_TRACE (c.portuguese);
        EXPECT_EQ (strip::latencyText (c.samples, c.rate), c.portuguese);
        // English holds until the end of this pass, so the Portuguese text has to be checked
        // before this line.
        const LanguageScope english (ui::Language::english);
        EXPECT_EQ (strip::latencyText (c.samples, c.rate), c.english);
    }

    // From -99 dB down the text is minus infinity; above that it has one decimal. The decimal sign
    // is a point even though the language is Portuguese here, unlike in the latency.
    const struct { float db; const char* text; } meters[] = {
        { -100.0f, "-\xe2\x88\x9e" }, { -99.0f, "-\xe2\x88\x9e" }, { -98.7f, "-98.7" }, { -12.34f, "-12.3" }, { 0.0f, "0.0" },
    };
    for (const auto& c : meters)
    {
        SCOPED_TRACE (c.db);
        EXPECT_EQ (strip::meterValueText (c.db), juce::String::fromUTF8 (c.text));
    }
}

// Paints single rows away from the view. The scale runs from -60 to 0 dB over the bar, so on 200
// px each 12 dB take 40 px.
TEST_F (GigViewStrip, MeterSegmentsHoldMarkAndScale)
{
    // 270 px less 20 px for the label and 50 px for the value.
    const juce::Rectangle<int> row (10, 10, 270, 18); // a 200 px bar
    // A lit segment is known by an opaque colour and a width of 3 px; other fills are not counted.
    const auto segmentsLit = [] (const Picture& picture) {
        int lit = 0;
        for (const auto& fill : picture.fills)
            if (fill.type.isColour() && fill.type.colour.getAlpha() == 0xff && fill.outline.getBounds().getWidth() == 3.0f)
                ++lit;
        return lit;
    };
    const auto holdMarks = [] (const Picture& picture) { return boundsOf (picture, juce::Colour (0xd9ffffff)); };

    // A level below the scale lights nothing, and a hold value of -59.0 draws no mark yet; at
    // -58.9 in the next picture it does.
    const Picture quiet (300, 60, [&] (juce::Graphics& g) { strip::meterRow (g, row, "IN", -98.7f, -59.0f); });
    EXPECT_EQ (segmentsLit (quiet), 0);
    EXPECT_TRUE (holdMarks (quiet).empty());

    const Picture half (300, 60, [&] (juce::Graphics& g) { strip::meterRow (g, row, "IN", -30.0f, -58.9f); });
    // -30 dB is the middle of the scale, so 100 px. 50 segments on 200 px start every 4 px, and
    // those starting at 0, 4 ... 96 are 25.
    EXPECT_EQ (segmentsLit (half), 25); // segments starting before 100 px
    EXPECT_EQ (holdMarks (half).size(), 1u);

    const Picture full (300, 60, [&] (juce::Graphics& g) { strip::meterRow (g, row, "IN", 0.0f, 0.0f); });
    EXPECT_EQ (segmentsLit (full), 50);
    ASSERT_EQ (holdMarks (full).size(), 1u);
    // The bar runs from x 30 to 230 and the mark starts 1 px before its end, at 229. Its top is 3
    // px below the row's, at 13.
    EXPECT_EQ (holdMarks (full)[0], juce::Rectangle<float> (229.0f, 13.0f, 2.0f, 12.0f)); // 1 px inside the bar's end
    EXPECT_TRUE (full.filledWith (juce::Colour (0xffff453a)));

    // Labels at bar offsets 0, 40 ... 200: the first starts 14 px before, the last ends 14 px after, the others centred.
    const Picture scale (300, 60, [&] (juce::Graphics& g) { strip::meterTicks (g, { 10, 10, 270, 14 }); });
    const juce::Font font ("TV Mono", 8.5f, juce::Font::plain);
    const char* labels[] = { "-60", "-48", "-36", "-24", "-12", "0" };
    // The labels are painted from left to right, so this index walks through all glyphs and goes
    // on by each label's length, 3 for "-60", to reach the first glyph of the next.
    size_t glyph = 0;
    for (int k = 0; k < 6; ++k)
    {
        SCOPED_TRACE (labels[k]);
        const float x = 30.0f + 40.0f * (float) k, width = font.getStringWidthFloat (labels[k]);
        // Centred, the outer labels would reach further past the bar's ends; "-60" starts at 30
        // less 14, so at 16.
        const float expectedLeft = k == 0 ? x - 14.0f : k == 5 ? x + 14.0f - width : x - width / 2.0f;
        ASSERT_LT (glyph, scale.glyphs.size());
        EXPECT_NEAR (scale.glyphs[glyph].origin.x, expectedLeft, 1.0f);
        glyph += (size_t) juce::String (labels[k]).length();
    }
}

// Puts the slots into four states at once: 0 runs, 1 is bypassed, 2 is empty and 3 failed to load.
// The looks can then be compared within one picture.
TEST_F (GigViewStrip, SlotLooksAndLatencyOfThePluginsThatRun)
{
    ASSERT_TRUE (loadFake (0, "Alpha", 1).isEmpty());
    ASSERT_TRUE (loadFake (1, "Beta", 2).isEmpty());
    host.instanceIn (0)->setLatencySamples (256);
    host.instanceIn (1)->setLatencySamples (512);
    host.setBypass (1, true);
    // A failed load returns the reason and marks the slot as missing. The slot still knows the
    // plug-in's name, which is drawn further down.
    EXPECT_EQ (host.load (3, testing_support::fakeDescription ("error", 9), nullptr).portuguese(), "Broken plug-in");
    ASSERT_TRUE (host.info (3).missing);
    // Only slot 0 counts: the 512 samples of the bypassed plug-in are left out.
    EXPECT_EQ (host.latencySamples(), 256);

    const auto picture = paintStrip();
    const auto slot = [&] (int k) { return picture.textIn (stripAreas().slots[(size_t) k]); };
    // Number, format badge, bottom line, name.
    EXPECT_EQ (slot (0), "1Fake" "FakeMaker" "Alpha");
    EXPECT_EQ (slot (1), "2Fake" + drawn (juce::String::fromUTF8 ("Fake Maker \xc2\xb7 BYPASS")) + "Beta");
    EXPECT_EQ (slot (3), "4Fake" + drawn (ui::tr ("nao encontrado")) + "Fakeerror");
    EXPECT_TRUE (picture.textIn (stripAreas().title).contains ("+5,3ms"));
    EXPECT_TRUE (picture.filledWith (juce::Colour (0x99ff9f1f))); // the running one's outline
    EXPECT_TRUE (picture.filledWith (juce::Colour (0x99ff453a))); // the missing one's
    // The dashed outline belongs to empty slots alone, so only slot 2 has it; the missing
    // plug-in's slot counts as taken.
    EXPECT_EQ (boundsOf (picture, juce::Colour (0x29ffffff)).size(), 1u);
    // The window glyph only where a plug-in is loaded.
    const auto glyphs = [&] (int k) {
        int count = 0;
        // Adds 1 for each glyph fill whose centre lies inside the slot's open-window box.
        for (const auto& c : centresOf (picture, juce::Colour (0xff9a9aa3)))
            count += stripAreas().slotOpen[(size_t) k].toFloat().contains (c);
        return count;
    };
    EXPECT_GT (glyphs (0), 0);
    EXPECT_GT (glyphs (1), 0);
    EXPECT_EQ (glyphs (3), 0);

    host.setBypass (0, true);
    // With both loaded plug-ins bypassed nothing adds latency any more.
    EXPECT_TRUE (paintStrip().textIn (stripAreas().title).contains ("+0,0ms"));
}

TEST_F (GigViewStrip, ReleaseAndPressRules)
{
    using strip::SlotRelease;
    // An empty slot opens the picker wherever and however long it is pressed. On a loaded slot the
    // box wins over the time held; outside it a press of up to 600 ms toggles the bypass and 601
    // ms brings the menu.
    const struct { bool loaded, inBox; int held; SlotRelease action; } cases[] = {
        { false, false, 0, SlotRelease::openPicker },    { false, true, 5000, SlotRelease::openPicker },
        { true, true, 5000, SlotRelease::openWindow },   { true, false, 0, SlotRelease::toggleBypass },
        { true, false, 600, SlotRelease::toggleBypass }, { true, false, 601, SlotRelease::showMenu },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.held) + (c.loaded ? " loaded" : " empty") + (c.inBox ? " in box" : ""));
        EXPECT_EQ (strip::releaseAction (c.loaded, c.inBox, c.held), c.action);
    }

    const juce::Time pressed (1'700'000'000'000);
    // A release dated before its press, or a press without a time, counts as held for 0 ms, so odd
    // clock values give a short press and never the menu.
    const struct { juce::Time press, release; int held; } holds[] = {
        { pressed, pressed + juce::RelativeTime::milliseconds (600), 600 },
        { pressed, pressed + juce::RelativeTime::milliseconds (601), 601 },
        { pressed, pressed - juce::RelativeTime::milliseconds (5), 0 },
        { juce::Time (0), pressed, 0 },
    };
    for (const auto& c : holds)
    {
        SCOPED_TRACE (c.held);
        EXPECT_EQ (strip::heldMilliseconds (testing_support::mouseEvent (*view, { 400, 800 }, false, c.press, c.release)), c.held);
    }

    // Builds the event by hand because these checks need their own modifier keys.
    const auto press = [&] (juce::ModifierKeys mods) {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 400.0f, 800.0f }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 view.get(), view.get(), pressed, { 400.0f, 800.0f }, pressed, 1, false);
    };
    EXPECT_TRUE (strip::isMenuPress (press (juce::ModifierKeys::rightButtonModifier)));
    // Ctrl with the left button asks for the menu as the right button does.
    EXPECT_TRUE (strip::isMenuPress (press (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)));
    EXPECT_FALSE (strip::isMenuPress (press (juce::ModifierKeys::leftButtonModifier)));

    EXPECT_EQ (strip::slotAt (areas(), stripAreas().slots[2].getCentre()), 2);
    // A point outside the slots gives -1.
    EXPECT_EQ (strip::slotAt (areas(), { 300, 800 }), -1);
}

TEST_F (GigViewStrip, MenuActsOnlyOnThePluginItOpenedOn)
{
    // The items are read back through JUCE's iterator. Separators carry no action, so they go into
    // the texts as "-" and not into the ids.
    const auto menu = strip::slotMenuItems();
    juce::StringArray texts;
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
        {
            texts.add ("-");
            continue;
        }
        EXPECT_TRUE (item.isEnabled);
        ids.push_back (item.itemID);
        texts.add (item.text);
    }
    // applyMenuResult receives these ids: 1 opens the window, 2 replaces the plug-in and 3 removes
    // it.
    EXPECT_EQ (ids, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ (texts, juce::StringArray (ui::tr ("Abrir janela do plugin"), ui::tr ("Trocar plugin"), "-", ui::tr ("Remover do slot")));

    ASSERT_TRUE (loadFake (2, "Alpha", 1).isEmpty());
    int pickerSlot = -1;
    const auto openPicker = [&] (int slot) { pickerSlot = slot; };

    // The target remembers which plug-in was in the slot when the menu opened, so that a later
    // result can be compared with what is there by then.
    const auto target = strip::MenuTarget::of (host, 2);
    strip::applyMenuResult (0, target, host, openPicker); // dismissed
    // Replacing only opens the picker for the slot; the plug-in stays loaded meanwhile.
    strip::applyMenuResult (2, target, host, openPicker);
    EXPECT_EQ (pickerSlot, 2);
    EXPECT_TRUE (host.info (2).loaded);

    // Another plug-in took the slot while the menu was open: the old menu's "remove" leaves it alone.
    ASSERT_TRUE (loadFake (2, "Beta", 2).isEmpty());
    strip::applyMenuResult (3, target, host, openPicker);
    EXPECT_EQ (host.info (2).name, "Beta");
    host.clear (2);
    // For a slot that was already empty the result does nothing: the callback would set 99, but
    // the 2 from the earlier call remains.
    strip::applyMenuResult (2, strip::MenuTarget::of (host, 2), host, [&] (int) { pickerSlot = 99; });
    EXPECT_EQ (pickerSlot, 2);

    ASSERT_TRUE (loadFake (2, "Gamma", 3).isEmpty());
    strip::applyMenuResult (3, strip::MenuTarget::of (host, 2), host, openPicker);
    // Removing leaves the slot empty, neither loaded nor marked as missing.
    EXPECT_FALSE (host.info (2).loaded);
    EXPECT_FALSE (host.info (2).missing);
}
} // namespace
