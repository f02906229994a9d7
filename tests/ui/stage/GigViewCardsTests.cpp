// The stage view's footswitch and scene cards: what each shows and how a held card lets its footswitch go.
#include "tests/ui/stage/GigViewHarness.h"
#include "ui/text/FootswitchTexts.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::drawn;
using testing_support::GigViewTest;
using testing_support::mouseEvent;
using testing_support::Picture;
using testing_support::textOf;

using GigViewCards = GigViewTest;

/** The glyphs of the big name of a card: those in the title face. */
std::vector<testing_support::TextRecorder::Glyph> nameGlyphs (const Picture& picture, juce::Rectangle<int> card)
{
    std::vector<testing_support::TextRecorder::Glyph> found;
    for (const auto& glyph : picture.glyphsIn (card))
        if (glyph.font.getTypefaceName() == "TV Title" && glyph.font.getExtraKerningFactor() == 0.0f)
            found.push_back (glyph);
    return found;
}

TEST_F (GigViewCards, NameSizeFollowsTheCardWidth)
{
    const struct { int width; tv::Footswitches::FootMode mode; int cardWidth; float size; } cases[] = {
        { 1320, tv::Footswitches::stomp, 195, 24.0f },
        { 1320, tv::Footswitches::scene, 410, 34.0f },
        { 988, tv::Footswitches::scene, 300, 27.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cardWidth);
        view = makeView (true, c.width, 870);
        setMode (c.mode);
        const auto card = cardBox (0);
        ASSERT_EQ (card.getWidth(), c.cardWidth);
        const auto glyphs = nameGlyphs (paintView(), card);
        ASSERT_FALSE (glyphs.empty());
        EXPECT_FLOAT_EQ (glyphs[0].font.getHeight(), c.size);
    }
}

TEST_F (GigViewCards, UnassignedFootswitchCard)
{
    const auto card = cardBox (4);
    for (const bool edit : { false, true })
    {
        SCOPED_TRACE (edit);
        setEditMode (edit);
        const auto picture = paintView();
        EXPECT_TRUE (picture.filledWith (juce::Colour (0x593a3c45)));
        const auto name = nameGlyphs (picture, card);
        EXPECT_EQ (textOf (name), drawn (ui::tr ("vazio")));
        ASSERT_FALSE (name.empty());
        EXPECT_EQ (name[0].colour, juce::Colour (0xff4d4f58));
        // Number, name and caption; no state line.
        EXPECT_EQ (picture.textIn (card), "FS5" + drawn (ui::tr ("vazio")) + drawn (ui::tr (edit ? "toque para configurar" : "sem bloco")));
    }
}

TEST_F (GigViewCards, CardColourIsTheChosenOneOrTheFirstBlocksCategory)
{
    auto& delay = block (2);
    p.parts().rig.assignFootswitch (2, delay.uid());
    p.parts().rig.assignFootswitch (2, block (0).uid());
    delay.setLiveOn (false);
    const auto card = cardBox (2);
    // Labelled and off: the outline in the colour at alpha 0x73.
    EXPECT_TRUE (paintView().filledWith (juce::Colour (0x7336d9e0))) << "a delay first gives the delay accent";
    p.parts().rig.setFootswitchColour (2, 0xffa78bfa);
    auto picture = paintView();
    EXPECT_TRUE (picture.filledWith (juce::Colour (0x73a78bfa)));
    EXPECT_FALSE (picture.filledWith (juce::Colour (0x7336d9e0)));
    // Number, state line, name, caption.
    EXPECT_EQ (picture.textIn (card), "FS3" + drawn (ui::tr ("DESLIGADO")) + drawn (delay.type().name) + "+1" + drawn (ui::tr ("Delay")));

    delay.setLiveOn (true);
    picture = paintView();
    EXPECT_TRUE (picture.filledWith (juce::Colour (0xffa78bfa)));
    EXPECT_TRUE (picture.textIn (card).startsWith ("FS3" + drawn (ui::tr ("LIGADO")) + drawn (delay.type().name)));
    const auto name = nameGlyphs (picture, card);
    ASSERT_FALSE (name.empty());
    EXPECT_EQ (name[0].colour, juce::Colours::white);
}

TEST_F (GigViewCards, ParameterOnlyFootswitchIsOnExactlyWhileItsSwitchIs)
{
    view = makeView (true, 1920, 870); // cards wide enough for the whole caption
    auto& delay = block (2);
    p.parts().rig.setFootswitchFunctions (1, {}, { { delay.uid(), "mix", 20.0f, 60.0f } });
    const auto card = cardBox (1);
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
        EXPECT_EQ (textOf (name), drawn (ui::footswitchStateText (p.parts().footswitches, 1, false) + arrows + ui::footswitchStateText (p.parts().footswitches, 1, true)));
        const auto text = picture.textIn (card);
        EXPECT_TRUE (text.startsWith ("FS2" + arrows)) << text;
        EXPECT_TRUE (text.contains (drawn (delay.type().name + juce::String::fromUTF8 (" \xc2\xb7 1 ") + ui::tr ("funcao")))) << text;
    }
}

/** Going down the column through the middle of what is lit in `area`: how many separate strokes it crosses. */
int strokesDownTheMiddle (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    const auto lit = [&] (int x, int y) {
        const auto p = image.getPixelAt (x, y);
        return std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen()) + std::abs (p.getBlue() - colour.getBlue()) < 150;
    };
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
        strokes += on && ! inStroke ? 1 : 0;
        inStroke = on;
    }
    return strokes;
}

TEST_F (GigViewCards, SwapArrowsAreDrawnInTheFacesThatLackThem)
{
    // Without a glyph of their own the faces draw their empty-box glyph, one solid block, in place of the arrows.
    const Picture line (120, 40, [] (juce::Graphics& g) {
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        g.setFont ({ "TV Title", 24.0f, juce::Font::plain });
        g.drawText (juce::String::fromUTF8 ("\xe2\x87\x84"), 0, 0, 120, 40, juce::Justification::centred);
    });
    EXPECT_EQ (strokesDownTheMiddle (line.image, { 0, 0, 120, 40 }, juce::Colours::white), 2) << "an arrow above an arrow";

    // The functions mark of a card: a 22 x 18 box after "FS 2" holding the amber arrows.
    p.parts().rig.setFootswitchFunctions (1, {}, { { block (2).uid(), "mix", 20.0f, 60.0f } });
    const auto inner = cardBox (1).getTopLeft() + juce::Point<int> (18, 16);
    const float numberWidth = juce::Font ("TV Mono", 11.0f, juce::Font::bold).getStringWidthFloat ("FS 2");
    const juce::Rectangle<int> mark ((int) ((float) inner.x + numberWidth + 8.0f), inner.y + 6, 22, 18);
    EXPECT_EQ (strokesDownTheMiddle (paintView().image, mark, juce::Colour (0xffffb04a)), 2);
}

TEST_F (GigViewCards, SceneCards)
{
    p.parts().rig.setSceneName (2, "Solo");
    setMode (tv::Footswitches::scene);
    setPlainParameter ("snapshot", 1.0f);
    const auto picture = paintView();
    for (int scene = 0; scene < 6; ++scene)
    {
        SCOPED_TRACE (scene);
        const auto text = picture.textIn (cardBox (scene));
        const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + scene));
        const auto expectedName = scene == 2 ? juce::String ("Solo") : drawn (ui::sceneLabel (scene));
        // The current scene reads "ATIVA"; a named one shows its letter under the name.
        EXPECT_EQ (text, "FS" + juce::String (scene + 1) + (scene == 1 ? drawn (ui::tr ("ATIVA")) : juce::String()) + expectedName
                             + (scene == 2 ? drawn (ui::tr ("Cena")) + letter : juce::String()));
    }
    EXPECT_TRUE (picture.filledWith (testing_support::amber)) << "the current scene's outline";
}

TEST_F (GigViewCards, MomentaryFootswitchIsLetGoWhereverThePointerWent)
{
    auto& delay = block (2);
    const auto momentary = [&] {
        p.parts().rig.assignFootswitch (0, delay.uid());
        p.parts().rig.setFootswitchMomentary (0, true);
        p.parts().footswitches.setFootswitch (0, false);
    };
    momentary();
    const auto card = cardBox (0);

    // A touch almost always moves between press and release, often off the card.
    view->mouseDown (mouseEvent (*view, card.getCentre()));
    EXPECT_TRUE (delay.isOn());
    view->mouseUp (mouseEvent (*view, card.getCentre() + juce::Point<int> (300, 0), true));
    EXPECT_FALSE (delay.isOn());

    // A plain click switches it on and off again.
    view->mouseDown (mouseEvent (*view, card.getCentre()));
    EXPECT_TRUE (delay.isOn());
    view->mouseUp (mouseEvent (*view, card.getCentre()));
    EXPECT_FALSE (delay.isOn());

    // Hidden while held (the player leaves for the editor by MIDI): the switch is let go.
    view->setVisible (true);
    view->mouseDown (mouseEvent (*view, card.getCentre()));
    EXPECT_TRUE (delay.isOn());
    view->setVisible (false);
    EXPECT_FALSE (delay.isOn());
    view->mouseUp (mouseEvent (*view, card.getCentre()));
    EXPECT_FALSE (delay.isOn());
}
} // namespace
