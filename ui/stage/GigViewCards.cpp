/*
 * Works out where the stage view's cards go, what they show and which footswitch a pointer holds
 * down. Drawing and key both start by building a CardFace, which reads the label first, then the
 * look, then the caption and state line from the look. paint gives back the key of the CardFace it
 * drew, so the picture and its key come from one reading. Places follow from the content area last
 * given to layout and the current foot mode, so layout has to run before bounds, cardAt or paint
 * are of use.
 */
#include "ui/stage/GigViewCards.h"

#include "app/footswitches/Footswitches.h"
#include "app/processor/ControlParameters.h"
#include "rig/model/Rig.h"
#include "ui/look/CategoryStyle.h"
#include "ui/look/Colours.h"
#include "ui/look/Icons.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/look/Skin.h"
#include "ui/text/FootswitchTexts.h"
#include "ui/text/Translation.h"

namespace ui
{
namespace
{
const juce::Colour& unassigned = colours::footUnassigned;
const juce::Colour faintText { colours::faint };
constexpr int cardGap = 20;

/** The parts a card reads. */
struct CardParts
{
    const tv::Footswitches& footswitches;
    const rig::Rig& rig;
    const tv::ControlParameters& controls;
};

/** Where a card stands and what it shows, worked out once per paint. */
struct CardLook
{
    bool labelled = false;
    bool on = false;
    // Stays false for an unlabelled card and in scene mode, which keeps the two-part switch off
    // those cards.
    bool functions = false;
    juce::Colour colour;
};

// The tests run in order of rank: a card without a label stays off in the unassigned colour, scene
// mode looks at the scene control, and the rig's footswitch is read after both.
CardLook lookOf (const CardParts& p, int card, const juce::String& label)
{
    CardLook look;
    look.labelled = label.isNotEmpty();
    if (! look.labelled)
    {
        look.colour = unassigned;
        return look;
    }
    if (p.footswitches.getFootMode() == tv::Footswitches::scene)
    {
        look.colour = colours::accent;
        // The raw value is rounded and then clamped before the comparison: 2.6 lights card 3, and
        // -1 lights card 0.
        look.on = card == juce::jlimit (0, rig::Rig::numScenes - 1, juce::roundToInt (p.controls.rawScene()));
        return look;
    }

    const auto& row = p.rig.footswitch (card);
    const auto driven = p.rig.drivenBlocks (card);
    const rig::Block* first = driven.first();

    look.functions = ! row.functions.empty();
    look.on = first != nullptr && p.footswitches.isOn (card);

    // A colour chosen for the footswitch beats the category of its first block.
    if (const auto chosen = row.colour; chosen != 0)
        look.colour = juce::Colour (chosen);
    else
        look.colour = first != nullptr ? categoryAccent ((int) first->type().category) : colours::accent;
    return look;
}

// The first case that fits decides. An empty card carries text in stomp mode alone, and a scene's
// caption stays empty unless the scene has a name of its own.
juce::String captionOf (const CardParts& p, const GigViewCards& cards, bool editMode, int card, const CardLook& look)
{
    const int mode = p.footswitches.getFootMode();
    if (! look.labelled)
        return mode == tv::Footswitches::stomp ? tr (editMode ? "toque para configurar" : "sem bloco") : juce::String();
    if (look.functions)
    {
        // Blocks and functions are counted together: two blocks and one function read as 3 with
        // the plural word, one function alone as 1 with the singular.
        const auto count = p.rig.footswitchBlocks (card).size() + p.rig.footswitch (card).functions.size();
        return footswitchBlockName (p.footswitches, card) + separatorDot() + juce::String ((int) count) + " "
             + tr (count == 1 ? "funcao" : "funcoes");
    }
    // With a custom name the caption tells what the card is called without it; otherwise the
    // category is enough.
    if (mode == tv::Footswitches::stomp)
        return p.rig.footswitch (card).name.isNotEmpty() ? cards.originalName (card) : tr (p.footswitches.footswitchCategory (card));
    if (p.rig.customSceneName (card).isNotEmpty())
        return sceneLabel (card);
    return {};
}

// Expects a labelled card, which CardFace sees to. With functions it is the same text as the lit
// half of the switch; a scene that is not current gives an empty string, and paint then draws no
// state line.
juce::String stateLineOf (const CardParts& p, int card, const CardLook& look)
{
    if (look.functions)
        return upper (footswitchStateText (p.footswitches, card, look.on));
    if (p.footswitches.getFootMode() == tv::Footswitches::stomp)
        return tr (look.on ? "LIGADO" : "DESLIGADO");
    return look.on ? tr ("ATIVA") : juce::String();
}

/** Everything a card shows, read once per paint: the key of what it shows is made of exactly this. */
struct CardFace
{
    // Members are initialised in the order they are declared below. label has to stay ahead of
    // look, look ahead of caption and state, and renaming ahead of original, because the later
    // ones read the earlier.
    CardFace (const CardParts& p, const GigViewCards& cards, const GigViewCards::Editing& editing, int card)
        : label (footswitchLabel (p.footswitches, card)),
          look (lookOf (p, card, label)),
          caption (captionOf (p, cards, editing.editMode, card, look)),
          state (look.labelled ? stateLineOf (p, card, look) : juce::String()),
          renaming (editing.renaming == card),
          original (renaming ? cards.originalName (card) : juce::String())
    {
        // Index 0 is the text for off and 1 for on, the order in which paintSwitch draws them from
        // left to right. Without functions both stay empty.
        if (look.functions)
            for (int side = 0; side < 2; ++side)
                switchTexts[(size_t) side] = upper (footswitchStateText (p.footswitches, card, side == 1));
    }

    juce::String key() const
    {
        // Empty parts keep their place between the bars, so a text that moves from caption to
        // state still changes the key. A value added to this struct belongs in this list too.
        return juce::StringArray { label, juce::String ((int) look.labelled), juce::String ((int) look.on), juce::String ((int) look.functions),
                                   look.colour.toString(), caption, state, switchTexts[0], switchTexts[1], juce::String ((int) renaming),
                                   original }
            .joinIntoString ("|");
    }

    juce::String label;
    CardLook look;
    juce::String caption, state;
    /** What a parameter switch does off and on. */
    std::array<juce::String, 2> switchTexts;
    bool renaming;
    juce::String original;
};

/** The two-part switch of a footswitch that sets parameters: what it does off on the left, on on the right. */
void paintSwitch (juce::Graphics& g, const CardFace& face, juce::Rectangle<float> area)
{
    g.setColour (colours::background);
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (colours::rim);
    g.drawRoundedRectangle ({ area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f), 31.0f }, 10.0f, 1.0f);

    const auto& look = face.look;
    const float half = juce::jmax (0.5f * area.getWidth(), 0.0f);
    const juce::Rectangle<float> segments[] = { area.withWidth (half), area.withTrimmedLeft (half) };
    const auto& current = segments[look.on ? 1 : 0];
    // The lit part lies 1 px inside its half so that the rim stays visible: a 160 px wide switch
    // has halves of 80 px and a lit part of 78 by 30.
    const juce::Rectangle<float> lit (current.getX() + 1.0f, area.getY() + 1.0f, juce::jmax (current.getWidth() - 2.0f, 0.0f), 30.0f);
    g.setGradientFill ({ look.colour.interpolatedWith (colours::raisedTop, 0.45f), 0.0f, area.getY(),
                         look.colour.interpolatedWith (colours::footMiddle, 0.70f), 0.0f, area.getY() + 32.0f, false });
    g.fillRoundedRectangle (lit, 9.0f);
    g.setColour (look.colour);
    g.drawRoundedRectangle (lit, 9.0f, 1.0f);

    g.setFont (labelFont (10.5f));
    for (int side = 0; side < 2; ++side)
    {
        const auto& s = segments[side];
        g.setColour (side == (look.on ? 1 : 0) ? colours::litName : colours::muted);
        g.drawFittedText (face.switchTexts[(size_t) side],
                          juce::Rectangle<float> (s.getX() + 6.0f, area.getY(), juce::jmax (s.getWidth() - 12.0f, 0.0f), 32.0f).toNearestInt(),
                          juce::Justification::centred, 1, 0.7f);
    }
}
} // namespace

GigViewCards::GigViewCards (tv::Footswitches& f, const rig::Rig& r, const tv::ControlParameters& c)
    : footswitches (f),
      rig (r),
      controls (c)
{
}

// A footswitch left pressed would have nobody here to release it once the cards are gone. The
// footswitches object has to outlive this one.
GigViewCards::~GigViewCards()
{
    releaseHeld();
}

void GigViewCards::layout (juce::Rectangle<int> contentArea)
{
    content = contentArea;
}

int GigViewCards::count() const
{
    switch (footswitches.getFootMode())
    {
        case tv::Footswitches::stomp: return 12;
        case tv::Footswitches::scene: return 6;
        default: return 0;
    }
}

juce::Rectangle<int> GigViewCards::bounds (int card) const
{
    const int shown = count();
    // In preset mode shown is 0, so this turns back every card before the division by perRow
    // below.
    if (card < 0 || card >= shown)
        return {};
    const int perRow = shown / 2;
    // A row of n cards has n - 1 gaps. Content 1300 px wide gives twelve cards (1300 - 120 + 20) /
    // 6 = 200 px each, and six cards (1300 - 60 + 20) / 3 = 420 px.
    const int w = (content.getWidth() - cardGap * perRow + cardGap) / perRow;
    const int h = (content.getHeight() - cardGap) / 2;
    // The first row of switches is the lower one, as on a pedalboard seen from the player.
    const int y = card < perRow ? content.getY() + h + cardGap : content.getY();
    // Card 7 of twelve lands in column 1 of the upper row. A content area too small for the gaps
    // gives an empty rectangle, which paint skips.
    return { content.getX() + (card % perRow) * (w + cardGap), y, juce::jmax (w, 0), juce::jmax (h, 0) };
}

juce::Rectangle<int> GigViewCards::area (int card) const
{
    // The glow spreads 16 px around the card and the shadow hangs 8 px below it.
    return bounds (card).expanded (18);
}

int GigViewCards::cardAt (juce::Point<int> p) const
{
    for (int i = 0; i < count(); ++i)
        if (bounds (i).contains (p))
            return i;
    return -1;
}

void GigViewCards::press (int card)
{
    // The old card goes first, even when it is the same one, so the footswitches see its release
    // before the next press. card must not be negative, since a negative heldCard stands for
    // nothing held.
    releaseHeld();
    heldCard = card;
    footswitches.pressFootswitch (card);
}

bool GigViewCards::releaseHeld()
{
    if (heldCard < 0)
        return false;
    const int card = heldCard;
    // Cleared before the call, so a releaseHeld reached from inside it finds nothing held and does
    // not release the footswitch twice.
    heldCard = -1;
    footswitches.releaseFootswitch (card);
    return true;
}

juce::String GigViewCards::key (int card, const Editing& editing) const
{
    return CardFace ({ footswitches, rig, controls }, *this, editing, card).key();
}

juce::String GigViewCards::paint (juce::Graphics& g, int index, const Editing& editing) const
{
    const auto bounds = this->bounds (index);
    if (bounds.isEmpty())
        return {};
    const auto card = bounds.toFloat();
    const float x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();
    const CardFace face ({ footswitches, rig, controls }, *this, editing, index);
    const auto& label = face.label;
    const auto& look = face.look;
    const auto c = look.colour;
    const bool renaming = face.renaming;

    // Frame.
    if (look.on)
        skin::glow (g, card, 22.0f, c.withAlpha ((juce::uint8) 0x73), 16.0f);
    g.setColour (colours::footShadow);
    g.fillRoundedRectangle ({ x + 6.0f, y + 8.0f, juce::jmax (w - 12.0f, 0.0f), h }, 22.0f);

    juce::Colour top (colours::footIdleTop), middle (colours::footIdleMiddle), bottom (colours::footIdleBottom);
    if (look.on)
        top = c.interpolatedWith (colours::raisedTop, 0.70f), middle = c.interpolatedWith (colours::footMiddle, 0.86f), bottom = colours::footBottom;
    else if (look.labelled)
        top = colours::raisedTop, middle = colours::footLabelledMiddle, bottom = colours::footBottom;
    juce::ColourGradient body (top, x, y, bottom, x + w, y + h, false);
    body.addColour (0.5, middle);
    g.setGradientFill (body);
    g.fillRoundedRectangle (card, 22.0f);

    {
        // Undoes the clip when the block ends; without it the outline and everything drawn later
        // would be cut to the sheen's shape.
        juce::Graphics::ScopedSaveState sheen (g);
        juce::Path clip;
        clip.addRoundedRectangle (juce::Rectangle<float> (x + 2.0f, y + 2.0f, juce::jmax (w - 4.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f)), 20.0f);
        g.reduceClipRegion (clip);
        const juce::Point<float> centre (x + 0.25f * w, y - 0.25f * h);
        g.setGradientFill ({ colours::footShine, centre, juce::Colours::transparentWhite, centre.translated (0.7f * h, 0.0f), true });
        g.fillRect (card);
    }
    g.setColour (colours::footTopLine);
    g.fillRect (juce::Rectangle<float> (x + 22.0f, y + 1.0f, w - 44.0f, 1.0f));

    const juce::Rectangle<float> outline (x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));
    if (renaming)
        g.setColour (colours::accent);
    else
        g.setColour (look.on ? c : c.withAlpha ((juce::uint8) (look.labelled ? 0x73 : 0x59)));
    g.drawRoundedRectangle (outline, 22.0f, renaming || look.on ? 2.0f : 1.5f);

    // Header row: number, lamp, pencil key.
    const juce::Rectangle<float> inner (x + 18.0f, y + 16.0f, juce::jmax (w - 36.0f, 0.0f), juce::jmax (h - 32.0f, 0.0f));
    // A 200 px tall card has 168 px inside its margins: 30 for the header row and 138 for the
    // body. When less than 30 px is there, the header takes it and the body gets none.
    const float iw = inner.getWidth(), rowHeight = juce::jmin (inner.getHeight(), 30.0f);
    const float bodyTop = inner.getY() + rowHeight, bodyHeight = inner.getHeight() - rowHeight;

    const juce::Font numberFont ("TV Mono", 11.0f, juce::Font::bold);
    const auto number = "FS " + juce::String (index + 1);
    g.setColour (colours::dim);
    g.setFont (numberFont);
    g.drawText (number, inner.withHeight (rowHeight), juce::Justification::centredLeft, true);
    skin::led (g, { inner.getX() + iw - 5.0f, inner.getY() + rowHeight / 2.0f }, 10.0f, c, look.on);

    // An empty card gets the pencil in stomp mode, where its caption invites a tap to set it up,
    // but not in scene mode.
    if (editing.editMode && ! renaming && (look.labelled || footswitches.getFootMode() == tv::Footswitches::stomp))
    {
        skin::raised (g, { inner.getX() + iw - 50.0f, inner.getY(), 30.0f, 30.0f }, 9.0f, false, false, juce::Colours::transparentBlack);
        drawPencilIcon (g, { inner.getX() + iw - 42.0f, inner.getY() + 8.0f, 14.0f, 14.0f }, colours::amberText, 1.8f);
    }

    // Name, caption and switch are left out while renaming. renameFieldBottom is in the same
    // coordinates as the card's bounds, and the original name goes 6 px below it.
    if (renaming)
    {
        g.setColour (colours::dim);
        g.setFont ({ 11.5f, juce::Font::bold });
        g.drawText (tr ("original:") + " " + face.original,
                    juce::Rectangle<float> (x + 18.0f, (float) editing.renameFieldBottom + 6.0f, w - 36.0f, 18.0f), juce::Justification::centredLeft, true);
        return face.key();
    }

    if (look.functions)
    {
        const float fw = numberFont.getStringWidthFloat (number);
        const juce::Rectangle<float> mark (inner.getX() + fw + 8.0f, inner.getY() + rowHeight / 2.0f - 9.0f, 22.0f, 18.0f);
        g.setColour (colours::footMark);
        g.fillRoundedRectangle (mark, 6.0f);
        g.setColour (colours::amberText);
        g.setFont ({ 12.0f, juce::Font::bold });
        g.drawText (juce::String::fromUTF8 ("\xe2\x87\x84"), mark, juce::Justification::centred, false);
    }

    // Body: state line at the bottom, name, caption and switch centred above it.
    const float stateHeight = juce::jmin (bodyHeight, 14.0f);
    if (look.labelled)
        if (const auto& state = face.state; state.isNotEmpty())
        {
            g.setColour (look.on ? c : faintText);
            g.setFont (labelFont (10.0f));
            g.drawText (state, juce::Rectangle<float> (inner.getX(), bodyTop + bodyHeight - stateHeight, iw, stateHeight), juce::Justification::centred, true);
        }

    const auto& captionText = face.caption;
    const auto name = look.labelled ? label : tr ("vazio");
    const float size = w >= 351.0f ? 34.0f : (w >= 261.0f ? 27.0f : 24.0f);
    const juce::Font nameFont ("TV Title", size, juce::Font::plain);
    // Lays the name out without drawing it to learn its height in one or two lines. Width, line
    // limit and smallest scale match the drawFittedText below; if they differ, nh no longer fits
    // the drawn name.
    juce::GlyphArrangement layout;
    layout.addFittedText (nameFont, name, 0.0f, 0.0f, iw - 8.0f, 2.6f * size, juce::Justification::centred, 2, 0.9f);
    const float nh = layout.getBoundingBox (0, -1, true).getHeight();

    const float available = bodyHeight - stateHeight;
    const float captionBand = captionText.isNotEmpty() ? 24.0f : 0.0f, switchBand = look.functions ? 44.0f : 0.0f;
    // Name, caption and switch are centred as one block. With 124 px available, a 24 px name, a
    // caption and a switch take 24 + 24 + 44 = 92 px and start 62 - 46 = 16 px below bodyTop.
    const float nameTop = bodyTop + available / 2.0f - (nh + captionBand + switchBand) / 2.0f;

    if (look.functions)
        paintSwitch (g, face, { inner.getX() + 2.0f, nameTop + nh + captionBand + 12.0f, iw - 4.0f, 32.0f });

    g.setColour (look.on ? colours::litName : (look.labelled ? colours::footLabel : faintText));
    g.setFont (nameFont);
    g.drawFittedText (name, juce::Rectangle<float> (inner.getX() + 4.0f, nameTop, iw - 8.0f, nh + 2.0f).toNearestInt(),
                      juce::Justification::centred, 2, 0.9f);

    if (captionText.isEmpty())
        return face.key();
    const juce::Font captionFont (12.0f, juce::Font::bold);
    // A labelled card puts a 7 px dot and a 7 px gap before the caption. With 80 px of text and
    // 164 px of room, the row is 94 px wide and starts 35 px in.
    const float dot = look.labelled ? 14.0f : 0.0f;
    const float t = juce::jmin (dot + captionFont.getStringWidthFloat (captionText), iw);
    auto row = juce::Rectangle<float> (inner.getX() + iw / 2.0f - t / 2.0f, nameTop + nh + 5.0f, t, 18.0f);
    if (look.labelled)
    {
        const float m = juce::jmin (t, 7.0f);
        g.setColour (c);
        g.fillEllipse (row.getX() + (m - 7.0f) / 2.0f, row.getY() + 5.5f, 7.0f, 7.0f);
        row.removeFromLeft (m + juce::jmin (t - m, 7.0f));
    }
    g.setColour (colours::footCaption);
    g.setFont (captionFont);
    g.drawText (captionText, row, juce::Justification::centredLeft, true);
    return face.key();
}

// Serves both the caption under a custom name and the line shown while renaming. A block without a
// category gives its bare name, with no separator after it.
juce::String GigViewCards::originalName (int card) const
{
    if (footswitches.getFootMode() != tv::Footswitches::stomp)
        return sceneLabel (card);
    const auto name = footswitchBlockName (footswitches, card);
    const auto category = footswitches.footswitchCategory (card);
    return category.isEmpty() ? name : name + separatorDot() + tr (category);
}
} // namespace ui
