// The stage view's band of external plug-ins: drawing, the slot menu and the click rules of a slot.
#include "ui/stage/GigViewStrip.h"

#include "app/meters/Meters.h"
#include "services/plugins/ExternalFx.h"
#include "ui/look/Colours.h"
#include "ui/look/Icons.h"
#include "ui/text/Language.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/look/Skin.h"
#include "ui/text/Translation.h"

namespace ui::strip
{
namespace
{
const juce::Colour caption { colours::dim };
const juce::Colour& green = colours::ledGreen;
using colours::slotText;

void textAt (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, juce::Colour colour, const juce::Font& font,
             juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (font);
    g.drawText (s, area, justification, true);
}

void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<int> area, juce::Colour colour, const juce::Font& font,
           juce::Justification justification)
{
    textAt (g, s, area.toFloat(), colour, font, justification);
}

/** The columns every meter line and its scale share. */
struct MeterColumns
{
    // Members initialise in declaration order, so value can use label and bar can use both. A
    // width of 222 gives 20, 50 and 152; a width of 40 gives 20, 20 and 0, so the bar is the first
    // to vanish when space runs short.
    explicit MeterColumns (int w) : label (juce::jmin (20, w)), value (juce::jmin (50, w - label)), bar (w - label - value) {}
    int label, value, bar;
};

juce::Colour segmentColour (float db)
{
    // Tested from the top down with strict limits, so a level exactly on a limit takes the lower
    // colour: -3 dB is amber, -9 dB is yellow-green and -18 dB is green.
    if (db > -3.0f)
        return colours::red;
    if (db > -9.0f)
        return meterColours::amber;
    if (db > -18.0f)
        return meterColours::yellowGreen;
    return meterColours::green;
}

/** The title line of an input or output panel; the content area under it comes back. */
juce::Rectangle<int> panelTitle (juce::Graphics& g, juce::Rectangle<int> box, const char* left, const char* right)
{
    skin::inset (g, box.toFloat(), 16.0f);
    // The padding is 14 pixels at the sides and 12 above and below. A box of 250 by 150 leaves 222
    // by 126, of which the title line takes 16 and the returned area 110. The clamps keep a tiny
    // box from giving negative sizes.
    const int cw = juce::jmax (0, box.getWidth() - 28), ch = juce::jmax (0, box.getHeight() - 24);
    const int lh = juce::jmin (16, ch);
    const juce::Rectangle<int> line (box.getX() + 14, box.getY() + 12, cw, lh);
    // Both texts use the same rectangle, one justified to each end, so nothing here keeps long
    // translations from meeting in the middle.
    text (g, upper (tr (left)), line, caption, labelFont (9.5f), juce::Justification::centredLeft);
    text (g, upper (tr (right)), line, colours::hint, monoFont (10.0f, false), juce::Justification::centredRight);
    return { line.getX(), line.getBottom(), cw, ch - lh };
}

void paintInput (juce::Graphics& g, juce::Rectangle<int> box, const tv::Meters& meters)
{
    const auto content = panelTitle (g, box, "ENTRADA", "da interface");
    const int rem = content.getHeight(), sh = juce::jmin (16, rem);
    text (g, tr ("guitarra na interface"), content.withTrimmedTop (rem - sh), colours::muted, juce::Font (10.5f, juce::Font::bold),
          juce::Justification::centredLeft);
    // The meter block is centred in what the bottom caption leaves: with a content height of 110
    // it starts (110 - 16 - 34) / 2 = 30 pixels down.
    const int top = content.getY() + (rem - sh - 34) / 2;
    const auto m = tv::Meters::rawInputMeter;
    meterRow (g, { content.getX(), top, content.getWidth(), 18 }, "IN", meters.level (m), meters.hold (m));
    // The scale must get the same x and width as the row above it, because both derive their
    // columns from the width alone.
    meterTicks (g, { content.getX(), top + 18, content.getWidth(), 14 });
}

void paintOutput (juce::Graphics& g, juce::Rectangle<int> box, const tv::Meters& meters)
{
    const auto content = panelTitle (g, box, "SAIDA", "para o P.A.");
    const int top = content.getY() + (content.getHeight() - 54) / 2;
    const int x = content.getX(), w = content.getWidth();
    const auto left = tv::Meters::outputLeftMeter, right = tv::Meters::outputRightMeter;
    meterRow (g, { x, top + 6, w, 20 }, "L", meters.level (left), meters.hold (left));
    meterRow (g, { x, top + 26, w, 20 }, "R", meters.level (right), meters.hold (right));
    meterTicks (g, { x, top + 46, w, 14 });
}

void paintTitle (juce::Graphics& g, juce::Rectangle<int> h, const services::ExternalFx& host)
{
    const auto titleFont = labelFont (9.5f);
    const auto title = upper (tr ("PLUGINS EXTERNOS"));
    // The title takes its text width plus 12 pixels of air. What remains of the line is shared out
    // from the right, so that the figures keep their place whatever the length of the translated
    // title.
    const int tw = juce::jmin ((int) (titleFont.getStringWidthFloat (title) + 12.0f), h.getWidth());
    text (g, title, h.withWidth (tw), caption, titleFont, juce::Justification::centredLeft);

    // The rightmost 230 pixels, or all that is left, go to latency and load, and the subtitle gets
    // the remainder. With 468 pixels after the title the subtitle has 238; with 230 or fewer it
    // has none.
    const int rest = h.getWidth() - tw, sub = juce::jmin (230, rest), x0 = h.getRight() - sub;
    text (g, tr ("depois do Tarvolen") + separatorDot() + tr ("salvos no preset"),
          { h.getX() + tw, h.getY(), rest - sub, h.getHeight() }, colours::caption, { 10.5f, juce::Font::bold },
          juce::Justification::centredLeft);

    const auto font = monoFont (10.5f, false);
    // The load column is reserved before the latency column, so in a narrow line latency loses its
    // space first.
    const int cpuW = juce::jmin (70, rest);
    const float load = host.pluginLoad();
    text (g, "CPU", juce::Rectangle<int> { h.getRight() - cpuW, h.getY(), cpuW, h.getHeight() }, caption, font, juce::Justification::centredLeft);
    // The colour comes from the unrounded load: 0.354 reads "35%" but is already amber.
    text (g, juce::String (juce::roundToInt (load * 100.0f)) + "%", juce::Rectangle<int> { h.getRight() - cpuW + 30, h.getY(), juce::jmax (0, cpuW - 30), h.getHeight() },
          loadColour (load * 100.0f), font, juce::Justification::centredLeft);

    // This splits the space left of the load column. For the full 230 pixels that is 160: 70 for
    // the label, a gap of 6 and 84 for the value.
    const int l = sub - cpuW, lw = juce::jmin (70, l), gap = juce::jmin (6, l - lw);
    text (g, tr ("latencia"), juce::Rectangle<int> { x0, h.getY(), lw, h.getHeight() }, caption, font, juce::Justification::centredRight);
    text (g, latencyText (host.latencySamples(), host.sampleRate()), juce::Rectangle<int> { x0 + lw + gap, h.getY(), l - lw - gap, h.getHeight() },
          colours::amberText, font, juce::Justification::centredLeft);
}

void paintEmptySlot (juce::Graphics& g, juce::Rectangle<int> r, int number)
{
    juce::Path outline, dashed;
    outline.addRoundedRectangle ((float) r.getX() + 1.0f, (float) r.getY() + 1.0f, (float) juce::jmax (0, r.getWidth() - 2),
                                 (float) juce::jmax (0, r.getHeight() - 2), 14.0f);
    const float dashes[] = { 5.0f, 4.0f };
    // createDashedStroke writes the outlines of the dashes into the second path, already 1.5
    // pixels thick, which is why the result is filled below and not stroked.
    juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (colours::emptySlotDash);
    g.fillPath (dashed);

    text (g, juce::String (number), juce::Rectangle<int> { r.getX() + 12, r.getY() + 9, juce::jmax (0, r.getWidth() - 24), juce::jmax (0, r.getHeight() - 18) },
          colours::muted, monoFont (10.0f, false), juce::Justification::topLeft);
    const auto f = r.toFloat();
    // The plus sign sits on a line at 52% of the height and the label hangs from 56%, so the pair
    // stays together around the middle at any slot size.
    textAt (g, "+", { f.getX(), f.getY(), f.getWidth(), juce::jmax (0.0f, 0.52f * f.getHeight()) }, slotText, { 22.0f, juce::Font::plain },
          juce::Justification::centredBottom);
    textAt (g, tr ("Adicionar plugin"), { f.getX(), f.getY() + 0.56f * f.getHeight(), f.getWidth(), juce::jmax (0.0f, 0.44f * f.getHeight()) },
          slotText, { 11.5f, juce::Font::bold }, juce::Justification::centredTop);
}

void paintSlotCard (juce::Graphics& g, juce::Rectangle<int> r, juce::Rectangle<int> openBox, int number, const services::ExternalFx::SlotInfo& info)
{
    // Glow, border, LED and name colour all follow this one flag, so a bypassed plug-in looks off
    // although it is still loaded.
    const bool active = info.loaded && ! info.bypass;
    const auto f = r.toFloat();
    if (active)
        skin::glow (g, f, 14.0f, colours::accent.withAlpha ((juce::uint8) 0x2e), 8.0f);
    juce::ColourGradient fill (colours::raisedTop, f.getTopLeft(), colours::slotBottom, f.getBottomRight(), false);
    fill.addColour (0.55, colours::slotMiddle);
    g.setGradientFill (fill);
    g.fillRoundedRectangle (f, 14.0f);
    g.setColour (colours::raisedSheen);
    g.fillRect (juce::Rectangle<float> (f.getX() + 14.0f, f.getY() + 1.0f, f.getWidth() - 28.0f, 1.0f));

    // The inset is half of the 1.5 pixel stroke, which keeps an active card's border inside its
    // area.
    const juce::Rectangle<float> edge (f.getX() + 0.75f, f.getY() + 0.75f, juce::jmax (0.0f, f.getWidth() - 1.5f), juce::jmax (0.0f, f.getHeight() - 1.5f));
    // Active wins over missing, and a loaded but bypassed plug-in gets the neutral rim.
    g.setColour (active ? colours::accent.withAlpha ((juce::uint8) 0x99) : info.missing ? colours::red.withAlpha ((juce::uint8) 0x99) : colours::rim);
    g.drawRoundedRectangle (edge, 14.0f, active ? 1.5f : 1.0f);

    const juce::Rectangle<int> c (r.getX() + 12, r.getY() + 10, juce::jmax (0, r.getWidth() - 24), juce::jmax (0, r.getHeight() - 20));
    const int hh = juce::jmin (16, c.getHeight());
    const int nw = juce::jmin (12, c.getWidth());
    text (g, juce::String (number), juce::Rectangle<int> { c.getX(), c.getY(), nw, hh }, colours::caption, monoFont (10.0f, false), juce::Justification::centredLeft);

    const auto badgeFont = monoFont (9.0f, true);
    const int gap = juce::jmin (6, c.getWidth() - nw);
    const int xb = c.getX() + nw + gap;
    // The badge grows with the format name but is at least 30 pixels wide, so short names give
    // badges of equal width.
    const float bw = juce::jmax (30.0f, badgeFont.getStringWidthFloat (info.format) + 10.0f);
    const float aw = juce::jmin ((float) (c.getWidth() - nw - gap), bw);
    // When the badge fits, aw equals bw and it starts at xb. When it doesn't, it keeps its size
    // and spills over equally on both sides: 30 pixels in a space of 20 start 5 pixels to the left
    // of xb.
    const juce::Rectangle<float> badge ((float) xb + (aw - bw) / 2.0f, (float) c.getY() + (float) (hh - 15) / 2.0f, bw, 15.0f);
    g.setColour (colours::badge);
    g.fillRoundedRectangle (badge, 5.0f);
    textAt (g, info.format, badge, caption, badgeFont, juce::Justification::centred);

    skin::led (g, { (float) c.getRight() - 5.0f, (float) c.getY() + (float) hh / 2.0f }, 9.0f, green, active);

    const int ch2 = c.getHeight() - hh, ln = juce::jmin (18, ch2);
    if (info.loaded)
        drawWindowIcon (g, juce::Rectangle<int> (openBox.getX() + 6, openBox.getY() + 5, juce::jmax (0, openBox.getWidth() - 12),
                                                 juce::jmax (0, openBox.getHeight() - 10)).toFloat(), caption);

    // The bottom line stops 30 pixels short of the content's right edge to stay clear of the
    // window icon in the corner.
    const juce::Rectangle<int> bottom (c.getX(), c.getBottom() - ln, juce::jmax (0, c.getWidth() - 30), ln);
    const juce::Font small (11.0f, juce::Font::bold);
    // Missing is tested before bypass, so an absent plug-in that was saved bypassed reads as not
    // found.
    if (info.missing && ! info.loaded)
        text (g, tr ("nao encontrado"), bottom, colours::red, small, juce::Justification::centredLeft);
    else if (info.bypass)
        text (g, info.maker + separatorDot() + "BYPASS", bottom, slotText, small, juce::Justification::centredLeft);
    else
        text (g, info.maker, bottom, slotText, small, juce::Justification::centredLeft);

    // The name gets the height between the top row and the bottom line, and is centred vertically
    // in it.
    text (g, info.name, juce::Rectangle<int> { c.getX(), c.getY() + hh, c.getWidth(), ch2 - ln }, active ? colours::text : colours::slotNameOff,
          { "TV Title", 15.5f, juce::Font::plain }, juce::Justification::centredLeft);
}
} // namespace

void paint (juce::Graphics& g, const Areas& areas, const tv::Meters& meters, const services::ExternalFx& host)
{
    const auto s = areas.strip.toFloat();
    g.setGradientFill ({ colours::stripTop, 0.0f, s.getY(), colours::stripBottom, 0.0f, s.getBottom(), false });
    g.fillRect (s);
    g.setColour (colours::stripTopLine);
    g.fillRect (juce::Rectangle<float> (s.getX(), s.getY(), s.getWidth(), 1.0f));

    // Both outer arrows take their height from the first slot, which lines them up with the arrows
    // between the slots and not with the middle of the taller panels.
    const float arrowY = (float) areas.slots[0].getCentreY();
    paintInput (g, areas.in, meters);
    flowArrow (g, { (float) areas.in.getRight() + 18.0f, arrowY });
    paintTitle (g, areas.title, host);
    for (int k = 0; k < (int) areas.slots.size(); ++k)
    {
        const auto r = areas.slots[(size_t) k];
        // An arrow stands before every slot but the first, 11 pixels to its left, the middle of a
        // 22 pixel gap.
        if (k > 0)
            flowArrow (g, { (float) r.getX() - 11.0f, (float) r.getY() + (float) r.getHeight() / 2.0f });
        const auto info = host.info (k);
        // A missing plug-in still gets a card, so its name stays readable, although a release on
        // it opens the picker as on an empty slot.
        if (info.loaded || info.missing)
            paintSlotCard (g, r, areas.slotOpen[(size_t) k], k + 1, info);
        else
            paintEmptySlot (g, r, k + 1);
    }
    flowArrow (g, { (float) areas.out.getX() - 18.0f, arrowY });
    paintOutput (g, areas.out, meters);
}

juce::String slotsKey (const services::ExternalFx& host)
{
    // The language leads the key because the cards hold translated text: switching it must change
    // the key even when no slot has changed.
    juce::StringArray key { juce::String ((int) currentLanguage()) };
    for (int k = 0; k < services::ExternalFx::numSlots; ++k)
    {
        const auto info = host.info (k);
        key.addArray ({ juce::String ((int) info.loaded), juce::String ((int) info.missing), juce::String ((int) info.bypass), info.name,
                        info.maker, info.format });
    }
    return key.joinIntoString ("|");
}

namespace
{
juce::String meterKey (const tv::Meters& meters, std::initializer_list<tv::Meters::Meter> shownMeters)
{
    juce::String key;
    for (const auto m : shownMeters)
        key << meters.level (m) << ' ' << meters.hold (m) << ' ';
    return key;
}
} // namespace

juce::String inputKey (const tv::Meters& meters)
{
    return meterKey (meters, { tv::Meters::rawInputMeter });
}

juce::String outputKey (const tv::Meters& meters)
{
    return meterKey (meters, { tv::Meters::outputLeftMeter, tv::Meters::outputRightMeter });
}

juce::String titleKey (const services::ExternalFx& host)
{
    const float percent = host.pluginLoad() * 100.0f;
    // The colour is part of the key because the rounded load can hide a change of it: 34.8 and
    // 35.2 both read 35, but the first is green and the second amber.
    return juce::String (juce::roundToInt (percent)) + "|" + loadColour (percent).toString() + "|"
         + latencyText (host.latencySamples(), host.sampleRate());
}

void meterRow (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, float levelDb, float holdDb)
{
    const MeterColumns columns (area.getWidth());
    text (g, label, area.withWidth (columns.label), caption, labelFont (9.0f), juce::Justification::centredLeft);

    const juce::Rectangle<float> bar ((float) (area.getX() + columns.label), (float) area.getY() + (float) ((area.getHeight() - 12) / 2),
                                      (float) columns.bar, 12.0f);
    g.setColour (colours::insetTop);
    g.fillRoundedRectangle (bar, 3.0f);
    const float bw = (float) columns.bar;
    if (columns.bar >= 3)
    {
        // The range from -60 to 0 dB maps onto the bar's width and is clamped at both ends. At -12
        // dB a bar of 152 pixels is lit up to 0.8 * 152 = 121.6.
        const float lit = juce::jlimit (0.0f, 1.0f, (levelDb + 60.0f) / 60.0f) * bw;
        // Segments are 3 pixels wide with a gap of 1, and a last one that would not fit whole is
        // left out.
        for (int xo = 0; xo + 3 <= columns.bar; xo += 4)
        {
            // The colour belongs to the dB value at the segment's centre and not to the current
            // level. In a 152 pixel bar the segment at 120 stands for about -12 dB and is
            // yellow-green.
            const auto colour = segmentColour (((float) xo + 1.5f) * 60.0f / bw - 60.0f);
            // A segment lights as a whole once the level passes its left edge: with 121.6 lit, the
            // one at 120 is on and the one at 124 is off. Unlit ones keep a faint tint, so the
            // colour zones show in silence too.
            g.setColour ((float) xo < lit ? colour : colour.withAlpha ((juce::uint8) 0x21));
            g.fillRect (juce::Rectangle<float> (bar.getX() + (float) xo, bar.getY() + 1.0f, 3.0f, 10.0f));
        }
    }
    // Holds at or near the bottom of the scale draw no mark, so a silent meter has none stuck at
    // its left end.
    if (holdDb > -59.0f)
    {
        g.setColour (colours::peakHold);
        g.fillRect (juce::Rectangle<float> (bar.getX() + juce::jlimit (0.0f, 1.0f, (holdDb + 60.0f) / 60.0f) * bw - 1.0f, bar.getY(), 2.0f, 12.0f));
    }
    text (g, meterValueText (levelDb), area.withTrimmedLeft (area.getWidth() - columns.value), colours::amberText, monoFont (12.0f, true),
          juce::Justification::centredRight);
}

void meterTicks (juce::Graphics& g, juce::Rectangle<int> area)
{
    const MeterColumns columns (area.getWidth());
    const char* labels[] = { "-60", "-48", "-36", "-24", "-12", "0" };
    for (int k = 0; k < 6; ++k)
    {
        // The offset is 12 dB steps out of 60 across the bar. The product is taken in integers and
        // divided as a float, which keeps the fraction: the -36 label in a 152 pixel bar lies at
        // 60.8.
        const float x = (float) (area.getX() + columns.label) + (float) (12 * k * columns.bar) / 60.0f;
        // The end labels are pushed outward in their 28 pixel boxes, so they begin 14 pixels
        // before the bar and end 14 pixels after it.
        const auto justification = k == 0 ? juce::Justification::centredLeft : k == 5 ? juce::Justification::centredRight : juce::Justification::centred;
        textAt (g, labels[k], { x - 14.0f, (float) area.getY(), 28.0f, 14.0f }, colours::muted, monoFont (8.5f, false), justification);
    }
}

void flowArrow (juce::Graphics& g, juce::Point<float> c)
{
    juce::Path arrow;
    arrow.startNewSubPath (c.x - 3.0f, c.y - 6.0f);
    arrow.lineTo (c.x + 3.0f, c.y);
    arrow.lineTo (c.x - 3.0f, c.y + 6.0f);
    g.setColour (colours::faint);
    g.strokePath (arrow, { 2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}

//==================================================================================================
juce::String latencyText (double samples, double sampleRate)
{
    // The floor of 1 on the rate prevents a division by zero when the rate is 0. For example, 256
    // samples at 48000 Hz are 5.33 ms and read 5.3.
    auto number = juce::String (samples * 1000.0 / juce::jmax (sampleRate, 1.0), 1);
    if (currentLanguage() != Language::english)
        number = number.replaceCharacter ('.', ',');
    return "+" + number + " ms";
}

juce::Colour loadColour (float percent)
{
    return percent > 60.0f ? colours::red : percent > 35.0f ? meterColours::amber : green;
}

juce::String meterValueText (float levelDb)
{
    // Levels between -99 and -60 dB still show their number, although the bar is dark there.
    return levelDb <= -99.0f ? juce::String::fromUTF8 ("-\xe2\x88\x9e") : juce::String (levelDb, 1);
}

//==================================================================================================
int slotAt (const Areas& areas, juce::Point<int> p)
{
    // Points in the gaps between slots give -1, and so does any point while the areas are empty,
    // so a band that was never laid out takes no clicks.
    for (int k = 0; k < (int) areas.slots.size(); ++k)
        if (areas.slots[(size_t) k].contains (p))
            return k;
    return -1;
}

int heldMilliseconds (const juce::MouseEvent& event)
{
    const auto pressed = event.mouseDownTime.toMilliseconds();
    if (pressed <= 0)
        return 0;
    // An event time before the press time counts as no hold, which releaseAction treats as a short
    // click.
    return (int) juce::jmax ((juce::int64) 0, event.eventTime.toMilliseconds() - pressed);
}

bool isMenuPress (const juce::MouseEvent& event)
{
    return event.mods.isPopupMenu() || event.mods.isCtrlDown();
}

SlotRelease releaseAction (bool loaded, bool inOpenBox, int heldMs)
{
    // This must come first: without a plug-in there is no window to open and no bypass to toggle,
    // wherever and however long the slot was pressed.
    if (! loaded)
        return SlotRelease::openPicker;
    // The corner box is tested before the time, so even a long hold there opens the window and not
    // the menu.
    if (inOpenBox)
        return SlotRelease::openWindow;
    return heldMs < menuHoldMs ? SlotRelease::toggleBypass : SlotRelease::showMenu;
}

juce::PopupMenu slotMenuItems()
{
    juce::PopupMenu menu;
    // The numbers are the results applyMenuResult switches on, so both must change together. They
    // start at 1 because JUCE reports 0 for a menu closed without a choice.
    menu.addItem (1, tr ("Abrir janela do plugin"));
    menu.addItem (2, tr ("Trocar plugin"));
    menu.addSeparator();
    menu.addItem (3, tr ("Remover do slot"));
    return menu;
}

MenuTarget MenuTarget::of (const services::ExternalFx& host, int slot)
{
    MenuTarget target;
    // A slot out of range gives the default target, whose null instance stillHeld refuses, so a
    // menu opened on it can do nothing.
    if (slot < 0 || slot >= services::ExternalFx::numSlots)
        return target;
    target.slot = slot;
    target.instance = host.instanceIn (slot);
    target.identifier = host.identifierIn (slot);
    return target;
}

bool MenuTarget::stillHeld (const services::ExternalFx& host) const
{
    if (slot < 0 || slot >= services::ExternalFx::numSlots || instance == nullptr)
        return false;
    // The pointer is compared and never followed, so it may outlive its plug-in. The identifier is
    // needed as well, because a different plug-in loaded later could get the same address.
    return host.instanceIn (slot) == instance && host.identifierIn (slot) == identifier;
}

void applyMenuResult (int result, const MenuTarget& target, services::ExternalFx& host, const std::function<void (int)>& openPicker)
{
    // The menu is asynchronous: a preset, the picker or the main view may have changed the slot meanwhile.
    if (! target.stillHeld (host))
        return;
    switch (result)
    {
        case 1: host.openEditor (target.slot); break;
        // Calling an empty std::function throws, hence the test.
        case 2: if (openPicker) openPicker (target.slot); break;
        case 3: host.clear (target.slot); break;
        default: break;
    }
}

void showSlotMenu (juce::Component& view, juce::Rectangle<int> slotArea, int slot, services::ExternalFx& host,
                   std::function<void (int)> openPicker)
{
    // The target is taken before the menu opens, since it records the plug-in the user saw when
    // asking for the menu.
    const auto target = MenuTarget::of (host, slot);
    juce::Component::SafePointer<juce::Component> safe (&view);
    // The call returns before a choice is made, so the callback owns its copies of the target and
    // the picker function. The host is held by reference and must outlive the open menu.
    slotMenuItems().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&view).withTargetScreenArea (view.localAreaToGlobal (slotArea)),
                                   [safe, target, &host, openPicker = std::move (openPicker)] (int result) {
                                       if (safe == nullptr)
                                           return;
                                       applyMenuResult (result, target, host, openPicker);
                                       safe->repaint();
                                   });
}
} // namespace ui::strip
