/*
 * Places and paints the band along the top of the stage view, and draws the button made of an icon
 * and a text. layout fills shownAreas, and the painting and the area queries read from it, so it
 * has to run first and again when the size changes. The lamp, tempo and bank keys are built from
 * the same values as the drawing, and TempoParts splits the tempo box alike for painting and for
 * the areas, so a repaint of one area covers the part that was drawn there.
 */
#include "ui/stage/GigViewHeader.h"

#include "app/footswitches/Footswitches.h"
#include "app/footswitches/Tempo.h"
#include "app/presets/PresetLibrary.h"
#include "ui/look/Colours.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/look/Skin.h"
#include "ui/stage/RowWidth.h"
#include "ui/text/Translation.h"

#include <cmath>
#include <utility>

namespace ui
{
namespace
{
// Inside TempoParts the member of the same name hides this colour.
const juce::Colour caption { colours::dim };

/** Bright on the beat, fading over its first quarter. */
juce::uint8 lampCoreAlpha (double beat)
{
    // Taking the floor keeps the fraction in 0..1 for negative positions too. Beat 3.0 gives 255,
    // beat 3.125 a pulse of 0.5 and so 172, and from a quarter of the beat onwards the alpha rests
    // at 89, which leaves the lamp key unchanged until the next beat.
    const double fraction = beat - std::floor (beat);
    const double pulse = juce::jlimit (0.0, 1.0, 1.0 - 4.0 * fraction);
    const double a = 0.35 + 0.65 * pulse;
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (255.0 * a));
}

/** Where the tempo box puts its beat lamp, number and caption. */
struct TempoParts
{
    explicit TempoParts (juce::Rectangle<int> box)
    {
        // Width is given out from left to right, so a narrow box loses the caption first. A 126 px
        // box has 102 px inside: 8 for the lamp, 8 for the gap, 60 for the number and 26 for the
        // caption. With 50 px inside, the number gets 34 and the caption none.
        const int x0 = box.getX() + 12, inner = juce::jmax (box.getWidth() - 24, 0);
        lamp = juce::jmin (inner, 8);
        lampCentre = { (float) x0 + (float) lamp / 2.0f, (float) box.getY() + (float) box.getHeight() / 2.0f };
        const int gap = juce::jmin (inner - lamp, 8);
        const int numberX = x0 + lamp + gap, rest = inner - lamp - gap, numberWidth = juce::jmin (rest, 60);
        number = { numberX, box.getY(), numberWidth, box.getHeight() };
        caption = { numberX + numberWidth, box.getY(), rest - numberWidth, box.getHeight() };
    }

    /** The lamp's outer halo, the largest of its discs. */
    juce::Rectangle<int> lampArea() const
    {
        // The radius 11.2 is that of the largest disc in paintBeatLamp and has to change with it.
        // An 8 px lamp has a halo 22.4 px across; the extra pixel leaves room for its soft edge.
        const float halo = 2.0f * 11.2f * (float) lamp / 8.0f;
        return juce::Rectangle<float> (halo, halo).withCentre (lampCentre).getSmallestIntegerContainer().expanded (1);
    }

    int lamp;
    juce::Point<float> lampCentre;
    juce::Rectangle<int> number, caption;
};

// Shared by the key and the drawing, so a change too small to show in one decimal leaves the key
// as it was.
juce::String bpmText (const tv::Tempo& tempo)
{
    return juce::String (tempo.getCurrentBpm(), 1);
}

void paintBeatLamp (juce::Graphics& g, juce::Point<float> centre, float size, juce::uint8 coreAlpha)
{
    // The radii below are for an 8 px lamp. The discs go on from largest to smallest, and the
    // third is the one that pulses with the beat.
    const float scale = size / 8.0f;
    const auto disc = [&] (float radius, juce::Colour colour, juce::Point<float> at) {
        g.setColour (colour);
        g.fillEllipse (juce::Rectangle<float> (2.0f * radius * scale, 2.0f * radius * scale).withCentre (at));
    };
    disc (11.2f, colours::red.withAlpha ((juce::uint8) 0x2e), centre);
    disc (7.2f, colours::red.withAlpha ((juce::uint8) 0x52), centre);
    disc (4.0f, colours::red.withAlpha (coreAlpha), centre);
    disc (1.44f, colours::ledSpark, centre - juce::Point<float> (0.8f, 0.8f) * scale);
}
} // namespace

//==================================================================================================
LabelButton::LabelButton (const juce::String& text, Painter iconPainter) : juce::Button (text), icon (std::move (iconPainter))
{
}

void LabelButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> face (1.0f, 2.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f));
    const bool on = getToggleState();
    juce::Colour iconColour (colours::amberText), textColour (colours::headerButtonText);
    if (on)
    {
        // Toggled on, the face stays colours::accent whatever the pointer does.
        g.setGradientFill ({ colours::litTop, 1.0f, 2.0f, colours::litBottom, 1.0f, face.getBottom(), false });
        g.fillRoundedRectangle (face, 12.0f);
        g.setColour (colours::litSheen);
        g.fillRect (juce::Rectangle<float> (13.0f, 2.5f, w - 26.0f, 1.0f));
        iconColour = textColour = colours::onAmber;
    }
    else
    {
        skin::raised (g, face, 12.0f, highlighted, down, juce::Colours::transparentBlack);
    }

    // Icon and text are one group centred on the face, never closer than 4 px to its ends.
    const juce::Font font (12.5f, juce::Font::bold);
    // The 26 px are 16 for the icon, 8 for the gap and 2 to spare, which makes up for rounding the
    // text width down. On a 100 px face, 50 px of text gives a 76 px group starting at x = 13.
    const float textWidth = std::floor (font.getStringWidthFloat (getButtonText()));
    const float contentWidth = juce::jmin (textWidth + 26.0f, face.getWidth() - 8.0f);
    const juce::Rectangle<float> content (1.0f + (face.getWidth() - contentWidth) / 2.0f, 2.0f, contentWidth, face.getHeight());
    const float iconSize = juce::jmin (contentWidth, 16.0f);
    // Without an icon its space stays reserved, so the text does not move.
    if (icon)
        icon (g, { content.getX() - (16.0f - iconSize) / 2.0f, 2.0f + (face.getHeight() - 16.0f) / 2.0f, 16.0f, 16.0f }, iconColour);
    const float gap = juce::jmin (contentWidth - iconSize, 8.0f);
    g.setColour (textColour);
    g.setFont (font);
    g.drawText (getButtonText(), content.withTrimmedLeft (iconSize + gap), juce::Justification::centredLeft, false);
}

//==================================================================================================
GigViewHeader::GigViewHeader (const tv::Footswitches& f, const tv::PresetLibrary& p, const tv::Tempo& t)
    : footswitches (f),
      presets (p),
      tempo (t)
{
}

void GigViewHeader::layout (int width, int height)
{
    auto& a = shownAreas;
    const int hh = juce::jmin (height, 70);
    a.band = { 0, 0, width, hh };
    const auto at44 = (hh - 44) / 2, at46 = (hh - 46) / 2;

    RowWidth row { juce::jmax (width - 40, 0) };
    a.wordmark = { 20, (hh - 36) / 2, row.take (140), 36 };
    int x = a.wordmark.getRight() + row.take (14);
    a.modeBox = { x, at44, row.take (268), 44 };
    // The 5 px margins leave 258 px of a full 268 px box, room for three buttons of 86 px.
    RowWidth modeRow { juce::jmax (a.modeBox.getWidth() - 10, 0) };
    int modeX = a.modeBox.getX() + 5;
    for (auto& button : a.modeButtons)
    {
        const int w = modeRow.take (86);
        button = { modeX, a.modeBox.getY() + 5, w, 34 };
        modeX += w;
    }
    x = a.modeBox.getRight() + row.take (14);
    a.bankBox = { x, at44, row.take (140), 44 };
    a.bankDown = { a.bankBox.getX(), a.bankBox.getY() + 5, 34, 34 };
    a.bankUp = { a.bankBox.getRight() - 34, a.bankBox.getY() + 5, 34, juce::jmax (a.bankBox.getHeight() - 10, 0) };

    // From the right end leftwards; what is left over stays between the bank box and the rename toggle.
    int right = 20 + juce::jmax (width - 40, 0);
    const auto placeFromRight = [&] (int limit, int boxHeight, int y) {
        const int w = row.take (limit);
        right -= w;
        return juce::Rectangle<int> (right, y, w, boxHeight);
    };
    const auto gapFromRight = [&] (int limit) { right -= row.take (limit); };
    a.editor = placeFromRight (104, 46, at46);
    gapFromRight (8);
    a.tuner = placeFromRight (46, 46, at46);
    gapFromRight (8);
    a.tempoTap = placeFromRight (62, 46, at46);
    gapFromRight (8);
    a.tempoBox = placeFromRight (126, 44, at44);
    gapFromRight (28);
    a.rename = placeFromRight (150, 46, at46);
}

juce::String GigViewHeader::paint (juce::Graphics& g) const
{
    paintBand (g);
    return paintTempo (g);
}

juce::String GigViewHeader::lampKey() const
{
    return juce::String (lampCoreAlpha (tempo.beatPosition()));
}

juce::String GigViewHeader::bpmKey() const
{
    return bpmText (tempo);
}

// Empty outside preset mode, where no bank is drawn, so entering or leaving that mode changes the
// key as well.
juce::String GigViewHeader::bankKey() const
{
    return footswitches.getFootMode() == tv::Footswitches::preset ? juce::String (presets.getPresetBank()) : juce::String();
}

juce::Rectangle<int> GigViewHeader::beatLampArea() const
{
    return TempoParts (shownAreas.tempoBox).lampArea();
}

juce::Rectangle<int> GigViewHeader::bpmArea() const
{
    return TempoParts (shownAreas.tempoBox).number;
}

void GigViewHeader::paintBand (juce::Graphics& g) const
{
    const auto& band = shownAreas.band;
    skin::panel (g, band.toFloat(), 0.0f);
    if (band.getWidth() > 0)
    {
        g.setColour (colours::hairline);
        g.fillRect (0, band.getBottom() - 1, band.getWidth(), 1);
    }

    // The product name in two colours on the top line, "GIG VIEW" under it.
    const auto word = shownAreas.wordmark;
    const juce::Font title ("TV Title", 18.0f, juce::Font::plain);
    const int h1 = juce::jmin (word.getHeight() / 2 + 3, word.getHeight());
    const juce::String first ("Tarv"), second ("olen");
    g.setFont (title);
    g.setColour (colours::text);
    g.drawText (first, word.withHeight (h1), juce::Justification::bottomLeft, true);
    const int d = (int) title.getStringWidthFloat (first);
    g.setColour (colours::accent);
    g.drawText (second, word.withHeight (h1).withTrimmedLeft (juce::jmin (d, word.getWidth())), juce::Justification::bottomLeft, true);
    g.setFont (labelFont (8.5f));
    g.drawText ("GIG VIEW", word.withTrimmedTop (h1), juce::Justification::topLeft, true);

    skin::inset (g, shownAreas.modeBox.toFloat(), 12.0f);

    // The bank box belongs to preset mode alone; a part meant for the other modes has to be drawn
    // before this return.
    if (footswitches.getFootMode() != tv::Footswitches::preset)
        return;
    const auto bank = shownAreas.bankBox;
    skin::inset (g, bank.toFloat(), 12.0f);
    // The 34 px at either end belong to the arrow buttons.
    const int textWidth = juce::jmax (bank.getWidth() - 34, 34) - 34;
    g.setColour (caption);
    g.setFont (labelFont (8.5f));
    g.drawText (tr ("BANCO"), bank.getX() + 34, bank.getY() + 4, textWidth, bank.getHeight() / 2 - 4, juce::Justification::centredBottom, true);
    g.setColour (colours::amberText);
    g.setFont ({ "TV Mono", 17.0f, juce::Font::bold });
    // Banks count from 0 in the library and from 01 on screen, so bank 11 reads as 12.
    g.drawText (juce::String (presets.getPresetBank() + 1).paddedLeft ('0', 2), bank.getX() + 34, bank.getY() + bank.getHeight() / 2,
                textWidth, juce::jmax (bank.getHeight() - bank.getHeight() / 2, 3) - 3, juce::Justification::centredTop, true);
}

juce::String GigViewHeader::paintTempo (juce::Graphics& g) const
{
    const auto box = shownAreas.tempoBox;
    // Half of the 28 px gap that layout leaves between the rename toggle and the tempo box.
    const float sx = (float) box.getX() - 14.0f;
    const float cy = (float) shownAreas.band.getCentreY();
    juce::ColourGradient separator (juce::Colours::transparentWhite, sx, cy - 15.0f, juce::Colours::transparentWhite, sx, cy + 15.0f, false);
    separator.addColour (0.5, colours::separator);
    g.setGradientFill (separator);
    g.fillRect (juce::Rectangle<float> (sx, cy - 15.0f, 1.0f, 30.0f));

    skin::inset (g, box.toFloat(), 12.0f);
    const TempoParts parts (box);
    const auto alpha = lampCoreAlpha (tempo.beatPosition());
    paintBeatLamp (g, parts.lampCentre, (float) parts.lamp, alpha);
    g.setColour (colours::text);
    g.setFont ({ "TV Mono", 18.0f, juce::Font::bold });
    g.drawText (bpmText (tempo), parts.number, juce::Justification::centredLeft, true);
    g.setColour (caption);
    g.setFont (labelFont (8.5f));
    g.drawText ("BPM", parts.caption, juce::Justification::centredLeft, true);
    // Gives back the alpha that was painted instead of asking lampKey, because the beat may have
    // moved on since it was read.
    return juce::String (alpha);
}
} // namespace ui
