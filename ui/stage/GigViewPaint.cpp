// The stage view's drawing around its content: backdrop, header with wordmark, mode box, bank and tempo read-outs
// with the beat lamp, the header buttons' faces and the chevron icon.
#include "ui/stage/GigViewOverlay.h"

#include "app/BrevoxProcessor.h"
#include "ui/stage/GigViewStrip.h"
#include "ui/look/Colours.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/look/Skin.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"

#include <cmath>

namespace ui
{
namespace
{
// Draws the stage view's frame and finds out which areas have gone out of date. paint lays down
// the cached backdrop and then the header, content and strip where the clip reaches them, handing
// `shown` text keys for what they display; repaintWhatChanged builds the same keys from the live
// parts and repaints where they differ. TempoParts, lampCoreAlpha and bpmText serve both sides, so
// the tempo box is watched exactly where and as it is drawn. A value that is drawn but missing
// from its key would stay stale on the screen.
const juce::Colour& amber = colours::accent;
const juce::Colour caption { colours::dim };

/** Bright on the beat, fading over its first quarter. */
juce::uint8 lampCoreAlpha (double beat)
{
    // Subtracting the floor keeps the fraction between 0 and 1 for negative positions too.
    const double fraction = beat - std::floor (beat);
    // On the beat the result is 255; at beat 8.125 the pulse is 0.5 and the result 172. From a
    // quarter of the beat on it stays at 89, so the lamp's key rests and the timer has nothing to
    // repaint there until the next beat.
    const double pulse = juce::jlimit (0.0, 1.0, 1.0 - 4.0 * fraction);
    const double a = 0.35 + 0.65 * pulse;
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (255.0 * a));
}

/** Where the tempo box puts its beat lamp, number and caption. */
struct TempoParts
{
    explicit TempoParts (juce::Rectangle<int> box)
    {
        // Each part takes its share of what the ones before it left, so no width goes negative. A
        // box 120 px wide has 96 inside: lamp 8, gap 8, number 60, caption 20. At 40 px the lamp
        // and gap use up all 16, and number and caption get no width.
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
        // The 11.2 must match the largest disc in paintBeatLamp. A full lamp's halo is 22.4 px
        // across; rounding outwards and the extra pixel take in its soft rim, which a smaller area
        // would leave behind on a repaint.
        const float halo = 2.0f * 11.2f * (float) lamp / 8.0f;
        return juce::Rectangle<float> (halo, halo).withCentre (lampCentre).getSmallestIntegerContainer().expanded (1);
    }

    // The lamp's diameter in pixels: 8 at most, 0 in a box too narrow for it.
    int lamp;
    juce::Point<float> lampCentre;
    juce::Rectangle<int> number, caption;
};

juce::String bpmText (const tv::Tempo& tempo)
{
    // This text is also the number's key, so a change from 120.01 to 120.04 still reads 120.0 and
    // repaints nothing.
    return juce::String (tempo.getCurrentBpm(), 1);
}

void paintBeatLamp (juce::Graphics& g, juce::Point<float> centre, float size, juce::uint8 coreAlpha)
{
    // The radii below are those of a lamp 8 px wide; a smaller lamp shrinks its halo along with
    // it.
    const float scale = size / 8.0f;
    const auto disc = [&] (float radius, juce::Colour colour, juce::Point<float> at) {
        g.setColour (colour);
        g.fillEllipse (juce::Rectangle<float> (2.0f * radius * scale, 2.0f * radius * scale).withCentre (at));
    };
    // Drawn from the back forward: two faint halos, the core, then a small spark up and to the
    // left of the centre. Only the core's alpha follows the beat.
    disc (11.2f, colours::red.withAlpha ((juce::uint8) 0x2e), centre);
    disc (7.2f, colours::red.withAlpha ((juce::uint8) 0x52), centre);
    disc (4.0f, colours::red.withAlpha (coreAlpha), centre);
    disc (1.44f, colours::ledSpark, centre - juce::Point<float> (0.8f, 0.8f) * scale);
}
} // namespace

void drawChevron (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, bool up)
{
    const auto c = box.getCentre();
    const float s = 0.42f * juce::jmin (box.getWidth(), box.getHeight());
    // y grows downwards, so a positive d puts the tip above the two ends. In a box of 72 by 72, s
    // is about 30 and the tip lies about 27 px above the ends.
    const float d = up ? 0.45f * s : -0.45f * s;
    juce::Path chevron;
    chevron.startNewSubPath (c.x - s, c.y + d);
    chevron.lineTo (c.x, c.y - d);
    chevron.lineTo (c.x + s, c.y + d);
    g.setColour (colour);
    g.strokePath (chevron, { 2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}

//==================================================================================================
GigViewOverlay::LabelButton::LabelButton (const juce::String& text) : juce::Button (text)
{
}

void GigViewOverlay::LabelButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The face stays 1 px inside the button at the sides and 2 px at top and bottom; a tiny button
    // gets an empty face, not a negative one.
    const juce::Rectangle<float> face (1.0f, 2.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f));
    const bool on = getToggleState();
    juce::Colour iconColour (colours::amberText), textColour (colours::headerButtonText);
    if (on)
    {
        // Toggled on, the face stays amber whatever the pointer does.
        g.setGradientFill ({ colours::litTop, 1.0f, 2.0f, colours::litBottom, 1.0f, face.getBottom(), false });
        g.fillRoundedRectangle (face, 12.0f);
        g.setColour (colours::litSheen);
        // The sheen starts and ends 12 px inside the face, the corner radius, so it lies on the
        // straight part of the top edge.
        g.fillRect (juce::Rectangle<float> (13.0f, 2.5f, w - 26.0f, 1.0f));
        iconColour = textColour = colours::onAmber;
    }
    else
    {
        skin::raised (g, face, 12.0f, highlighted, down, juce::Colours::transparentBlack);
    }

    // Icon and text are one group centred on the face, never closer than 4 px to its ends.
    const juce::Font font (12.5f, juce::Font::bold);
    const float textWidth = std::floor (font.getStringWidthFloat (getButtonText()));
    // The 26 px are 16 for the icon, 8 for the gap and 2 to spare, as the text width was rounded
    // down. With a face of 120 and a text of 60, the group is 86 wide and starts at x 18, and the
    // text starts at 42. On a narrow face the text is cut off without an ellipsis.
    const float contentWidth = juce::jmin (textWidth + 26.0f, face.getWidth() - 8.0f);
    const juce::Rectangle<float> content (1.0f + (face.getWidth() - contentWidth) / 2.0f, 2.0f, contentWidth, face.getHeight());
    const float iconSize = juce::jmin (contentWidth, 16.0f);
    // The icon's box keeps its 16 px even when less room is left, and is then centred on that
    // room.
    if (icon)
        icon (g, { content.getX() - (16.0f - iconSize) / 2.0f, 2.0f + (face.getHeight() - 16.0f) / 2.0f, 16.0f, 16.0f }, iconColour);
    const float gap = juce::jmin (contentWidth - iconSize, 8.0f);
    g.setColour (textColour);
    g.setFont (font);
    g.drawText (getButtonText(), content.withTrimmedLeft (iconSize + gap), juce::Justification::centredLeft, false);
}

//==================================================================================================
void GigViewOverlay::paint (juce::Graphics& g)
{
    // Only what the clip reaches is drawn: at rest the timer repaints no more than the beat lamp.
    paintBackdrop (g);
    if (g.clipRegionIntersects (headerArea))
    {
        // The beat lamp is recorded inside paintTempo and not with the other keys below, since its
        // brightness moves on between two reads.
        paintHeader (g);
        paintTempo (g);
    }

    if (footswitches.getFootMode() == tv::Footswitches::preset)
    {
        if (g.clipRegionIntersects (contentArea))
            paintPresetList (g);
        shown.drew (g, presetList, contentArea, presetListKey());
    }
    else // The mode is read before each card: a card must not be painted in a mode that no longer has it.
    {
        for (int i = 0; i < cardCount(); ++i)
            if (g.clipRegionIntersects (cardArea (i)))
                paintCard (g, i);
    }
    if (! stripArea.isEmpty() && g.clipRegionIntersects (stripArea))
        paintStrip (g);
    // Without a strip its four items are neither recorded here nor compared in repaintWhatChanged.
    if (! stripArea.isEmpty())
    {
        shown.drew (g, stripSlots, stripArea, strip::slotsKey (processor.externalFx));
        shown.drew (g, stripInput, stripInArea, strip::inputKey (processor.meters));
        shown.drew (g, stripOutput, stripOutArea, strip::outputKey (processor.meters));
        shown.drew (g, stripTitle, stripTitleArea, strip::titleKey (processor.externalFx));
    }
    shown.drew (g, bankNumber, bankBox, bankKey());
    shown.drew (g, bpmNumber, bpmArea(), bpmText (tempo));
    shown.drew (g, wholeView, getLocalBounds(), wholeViewKey());
}

void GigViewOverlay::paintBackdrop (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int w = juce::roundToInt ((float) getWidth() * scale), h = juce::roundToInt ((float) getHeight() * scale);
    if (w <= 0 || h <= 0)
        return;
    // The scale is compared besides the pixel size, because a view 1000 wide at 1.5 and one 1500
    // wide at 1.0 both need 1500 pixels.
    if (backdrop.getWidth() != w || backdrop.getHeight() != h || backdropScale != scale)
    {
        // A radial fill of the whole window costs about 10 ms in software; it is drawn again only for a new size.
        const float W = (float) getWidth(), H = (float) getHeight();
        backdrop = juce::Image (juce::Image::RGB, w, h, false);
        backdropScale = scale;
        juce::Graphics b (backdrop);
        b.addTransform (juce::AffineTransform::scale (scale));
        b.fillAll (colours::stageEdge);
        // The glow reaches the edge colour at 0.6 of the width from the centre. In a view of 1000
        // by 600 that is 600 px, just past the corners at about 583, so the fade runs across the
        // whole view.
        b.setGradientFill ({ colours::stageGlow, W / 2.0f, H / 2.0f, colours::stageEdge, W / 2.0f + 0.6f * W, H / 2.0f, true });
        b.fillRect (getLocalBounds());
    }
    // The context applies its own scale again, so dividing by it here puts the image's pixels one
    // to one on the screen.
    g.drawImageTransformed (backdrop, juce::AffineTransform::scale (1.0f / scale));
}

juce::String GigViewOverlay::wholeViewKey() const
{
    // What the edit toggle and a rename change is spread over the header and the content, so both
    // belong to the key that repaints the whole view.
    return juce::StringArray { juce::String (getWidth()), juce::String (getHeight()), juce::String (footswitches.getFootMode()),
                               juce::String ((int) editMode), juce::String (renameIndex), juce::String ((int) currentLanguage()) }
        .joinIntoString ("|");
}

juce::String GigViewOverlay::bankKey() const
{
    // paintHeader draws the bank only in preset mode; the empty key keeps a bank change in the
    // other modes from repainting its box.
    return footswitches.getFootMode() == tv::Footswitches::preset ? juce::String (processor.presets.getPresetBank()) : juce::String();
}

juce::Rectangle<int> GigViewOverlay::beatLampArea() const
{
    // Worked out again from the box, as paintTempo does, so the area cannot lag behind a new
    // layout.
    return TempoParts (tempoBox).lampArea();
}

juce::Rectangle<int> GigViewOverlay::bpmArea() const
{
    return TempoParts (tempoBox).number;
}

void GigViewOverlay::repaintWhatChanged()
{
    // A new size, foot mode, toggle or language moves everything: the whole view is repainted and every area
    // recorded afresh.
    const auto layout = wholeViewKey();
    if (! shown.shows (wholeView, layout))
        shown.forget();
    shown.update (*this, wholeView, getLocalBounds(), layout);
    // The key is the core's alpha, the only part of the lamp that changes with the beat.
    shown.update (*this, beatLamp, beatLampArea(), juce::String (lampCoreAlpha (tempo.beatPosition())));
    shown.update (*this, bpmNumber, bpmArea(), bpmText (tempo));
    shown.update (*this, bankNumber, bankBox, bankKey());
    // The branch follows the one in paint, so that only items the current mode draws are compared.
    if (footswitches.getFootMode() == tv::Footswitches::preset)
        shown.update (*this, presetList, contentArea, presetListKey());
    else
        for (int i = 0; i < cardCount(); ++i)
            shown.update (*this, firstCard + i, cardArea (i), cardKey (i));
    if (! stripArea.isEmpty())
    {
        shown.update (*this, stripSlots, stripArea, strip::slotsKey (processor.externalFx));
        shown.update (*this, stripInput, stripInArea, strip::inputKey (processor.meters));
        shown.update (*this, stripOutput, stripOutArea, strip::outputKey (processor.meters));
        shown.update (*this, stripTitle, stripTitleArea, strip::titleKey (processor.externalFx));
    }
}

void GigViewOverlay::paintHeader (juce::Graphics& g)
{
    skin::panel (g, headerArea.toFloat(), 0.0f);
    if (getWidth() > 0)
    {
        g.setColour (colours::hairline);
        g.fillRect (0, headerArea.getBottom() - 1, getWidth(), 1);
    }

    // The product name in two colours on the top line, "GIG VIEW" under it.
    const auto word = wordmarkArea;
    const juce::Font title ("TV Title", 18.0f, juce::Font::plain);
    // The name gets a little more than half the height: of 40 px it takes 23 and leaves 17 for the
    // line below. The jmin matters for a tiny area, where half plus 3 would exceed the height.
    const int h1 = juce::jmin (word.getHeight() / 2 + 3, word.getHeight());
    const juce::String first ("Tarv"), second ("olen");
    g.setFont (title);
    g.setColour (colours::text);
    g.drawText (first, word.withHeight (h1), juce::Justification::bottomLeft, true);
    const int d = (int) title.getStringWidthFloat (first);
    g.setColour (amber);
    // The second part starts where the first one's width ends; in an area narrower than that it
    // gets an empty rectangle.
    g.drawText (second, word.withHeight (h1).withTrimmedLeft (juce::jmin (d, word.getWidth())), juce::Justification::bottomLeft, true);
    g.setFont (labelFont (8.5f));
    g.drawText ("GIG VIEW", word.withTrimmedTop (h1), juce::Justification::topLeft, true);

    skin::inset (g, modeBox.toFloat(), 12.0f);

    if (footswitches.getFootMode() != tv::Footswitches::preset)
        return;
    const auto bank = bankBox;
    skin::inset (g, bank.toFloat(), 12.0f);
    // The 34 px at either end belong to the arrow buttons.
    const int textWidth = juce::jmax (bank.getWidth() - 34, 34) - 34;
    g.setColour (caption);
    g.setFont (labelFont (8.5f));
    // Caption and number share the box's halves. In a box 50 px wide the text width comes to 34 -
    // 34 = 0, so nothing runs under the arrows.
    g.drawText (tr ("BANCO"), bank.getX() + 34, bank.getY() + 4, textWidth, bank.getHeight() / 2 - 4, juce::Justification::centredBottom, true);
    g.setColour (colours::amberText);
    g.setFont ({ "TV Mono", 17.0f, juce::Font::bold });
    // Banks count from 0 but are shown from 1 with two digits, so bank 0 reads 01.
    g.drawText (juce::String (processor.presets.getPresetBank() + 1).paddedLeft ('0', 2), bank.getX() + 34, bank.getY() + bank.getHeight() / 2,
                textWidth, juce::jmax (bank.getHeight() - bank.getHeight() / 2, 3) - 3, juce::Justification::centredTop, true);
}

void GigViewOverlay::paintTempo (juce::Graphics& g)
{
    const float sx = (float) tempoBox.getX() - 14.0f;
    const float cy = (float) headerArea.getCentreY();
    // Both ends are transparent and the colour sits in the middle, so the 30 px line fades out
    // upwards and downwards.
    juce::ColourGradient separator (juce::Colours::transparentWhite, sx, cy - 15.0f, juce::Colours::transparentWhite, sx, cy + 15.0f, false);
    separator.addColour (0.5, colours::separator);
    g.setGradientFill (separator);
    g.fillRect (juce::Rectangle<float> (sx, cy - 15.0f, 1.0f, 30.0f));

    const auto box = tempoBox;
    skin::inset (g, box.toFloat(), 12.0f);
    const TempoParts parts (box);
    // Read once for both the drawing and the record. With a second read, the recorded brightness
    // could differ from the one on the screen, and the timer would take a stale lamp for a current
    // one.
    const auto alpha = lampCoreAlpha (tempo.beatPosition());
    paintBeatLamp (g, parts.lampCentre, (float) parts.lamp, alpha);
    shown.drew (g, beatLamp, parts.lampArea(), juce::String (alpha));
    g.setColour (colours::text);
    g.setFont ({ "TV Mono", 18.0f, juce::Font::bold });
    g.drawText (bpmText (tempo), parts.number, juce::Justification::centredLeft, true);
    g.setColour (caption);
    g.setFont (labelFont (8.5f));
    g.drawText ("BPM", parts.caption, juce::Justification::centredLeft, true);
}
} // namespace ui
