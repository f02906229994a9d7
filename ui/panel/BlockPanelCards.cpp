/*
 * Builds the panel's cards, keeps them in step with the block and draws their frames. A card owns
 * one control, a knob, list or switch, as a child of the host panel, along with the mouse
 * listeners that open its parameter menu. An edit runs from the control's callback through
 * `writeParam`, which asks the links for the shown block at that moment; `follow` carries values
 * the other way without notifications, so the two do not feed each other. Cards are added first,
 * then placed by `layout`, and `paint` relies on the bounds set there.
 */
#include "ui/panel/BlockPanelCards.h"

#include "rig/model/Block.h"
#include "services/settings/CaptureKinds.h"
#include "ui/panel/CardValues.h"
#include "ui/look/Colours.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/look/Skin.h"
#include "ui/text/Translation.h"

#include <cmath>

namespace ui
{
namespace
{
/** Opens a menu on a right click, or a click with Ctrl held, which JUCE counts as one only on the Mac. */
class RightClick : public juce::MouseListener
{
public:
    explicit RightClick (std::function<void()> openMenu) : open (std::move (openMenu)) {}

    // A mouse listener hears the press in addition to the control's own handler and cannot hold it
    // back. That is why `CardList` has to ignore the same presses itself.
    void mouseDown (const juce::MouseEvent& event) override
    {
        if ((event.mods.isPopupMenu() || event.mods.isCtrlDown()) && open)
            open();
    }

private:
    std::function<void()> open;
};

/** A card's list: a right click or Ctrl-click belongs to the card's menu and does not drop the list down. */
class CardList : public juce::ComboBox
{
public:
    void mouseDown (const juce::MouseEvent& event) override
    {
        // Skipping the base class keeps the list closed, while the card's listener still receives
        // the press and opens the menu.
        if (event.mods.isPopupMenu() || event.mods.isCtrlDown())
            return;
        juce::ComboBox::mouseDown (event);
    }
};

// Item ids start at 1 because JUCE keeps 0 for "nothing selected", so the choice at index 2 has id
// 3. Callers convert back by subtracting 1.
std::unique_ptr<juce::ComboBox> makeList (const juce::StringArray& choices, int selectedIndex)
{
    auto list = std::make_unique<CardList>();
    for (int k = 0; k < choices.size(); ++k)
        list->addItem (tr (choices[k]), k + 1);
    list->setSelectedId (selectedIndex + 1, juce::dontSendNotification);
    return list;
}
} // namespace

//======================================================================================================
BlockPanelCards::Card::~Card()
{
    // The controls hold plain pointers to the listeners, so they are detached before the listeners
    // are destroyed below. The casts give the three pointers the common type that the braced list
    // needs.
    for (auto* control : { (juce::Component*) knob.get(), (juce::Component*) choice.get(), (juce::Component*) toggle.get() })
        if (control != nullptr)
        {
            control->removeMouseListener (menuClick.get());
            control->removeMouseListener (longPress.get());
        }
    longPress.reset();
    menuClick.reset();
}

// A card holds one of the three controls, so the first one found is the card's. The result is null
// for a card without a control, and callers check for that.
juce::Component* BlockPanelCards::Card::control() const
{
    if (knob != nullptr)
        return knob.get();
    if (choice != nullptr)
        return choice.get();
    return toggle.get();
}

//======================================================================================================
BlockPanelCards::Switch::Switch (bool startOn, std::function<void (bool)> toggled)
    : on (startOn), onToggle (std::move (toggled))
{
}

BlockPanelCards::Switch::~Switch() = default;

// Takes a state from outside without calling `onToggle`, so `follow` can set the switch and not
// have the value written back. An unchanged state costs no repaint.
void BlockPanelCards::Switch::setOn (bool shouldBeOn)
{
    if (on == shouldBeOn)
        return;
    on = shouldBeOn;
    repaint();
}

void BlockPanelCards::Switch::mouseDown (const juce::MouseEvent&)
{
    // Flipped before the callback, which therefore receives the new state. The switch turns on the
    // press, not on the release.
    on = ! on;
    repaint();
    if (onToggle)
        onToggle (on);
}

void BlockPanelCards::Switch::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The switch takes a column of up to 24 px at the left and up to 46 px of height, centred. At
    // a height of 60 the track starts at y 7, with the thumb's centre at 17 when on and 43 when
    // off.
    const float tw = juce::jmin (w, 24.0f), th = juce::jmin (h, 46.0f);
    const float x0 = (tw - 20.0f) / 2.0f, y0 = (h - th) / 2.0f;
    skin::inset (g, { x0, y0, 20.0f, th }, 10.0f);
    if (on)
    {
        g.setColour (colours::orange.withAlpha ((juce::uint8) 0x38));
        g.fillRoundedRectangle (x0 + 2.0f, y0 + 2.0f, 16.0f, juce::jmax (th - 4.0f, 0.0f), 8.0f);
    }

    const juce::Point<float> centre (x0 + 10.0f, on ? y0 + 10.0f : y0 + th - 10.0f);
    const auto thumb = juce::Rectangle<float> (16.0f, 16.0f).withCentre (centre);
    g.setColour (colours::thumbShadow);
    g.fillEllipse (thumb.translated (0.0f, 1.5f));
    g.setGradientFill ({ colours::thumbTop, 0.0f, thumb.getY(), colours::thumbBottom, 0.0f, thumb.getBottom(), false });
    g.fillEllipse (thumb);
    if (on)
    {
        // Drawn from the widest and faintest disc to the smallest and opaque one, so that they
        // build up a glow; in the reverse order the wide discs would tint the core.
        for (const auto& [diameter, alpha] : { std::pair { 14.0f, 0x2e }, std::pair { 9.0f, 0x52 }, std::pair { 5.0f, 0xff } })
        {
            g.setColour (colours::orange.withAlpha ((juce::uint8) alpha));
            g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
        }
        g.setColour (colours::ledSpark);
        g.fillEllipse (juce::Rectangle<float> (1.8f, 1.8f).withCentre (centre.translated (-0.5f, -0.5f)));
    }

    // The words get what the switch leaves: at a width of 100 they start at x 32 and have 68 px.
    // In a very narrow card the gap shrinks first to what is there, so the width does not go below
    // 0.
    const float gap = juce::jmin (w - tw, 8.0f);
    const float x = tw + gap, width = w - tw - gap;
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.setColour (on ? colours::text : colours::dim);
    // The words of the longest language ("Desactivado") are narrowed rather than cut beside the switch.
    const auto say = [&g] (const juce::String& text, juce::Rectangle<float> area) {
        g.drawFittedText (text, area.toNearestInt(), juce::Justification::centredLeft, 1, 0.7f);
    };
    say (tr ("Ligado"), { x, 0.0f, width, h / 2.0f });
    // Both words stay visible and swap colours, so the brighter one names the current state: the
    // upper when on, the lower when off.
    g.setColour (on ? colours::dim : colours::text);
    say (tr ("Desligado"), { x, h / 2.0f, width, h - h / 2.0f });
}

//======================================================================================================
BlockPanelCards::BlockPanelCards (juce::Component& panel, juce::PropertiesFile& settingsFile, BlockLinks blockLinks)
    : host (panel), settings (settingsFile), links (std::move (blockLinks))
{
}

BlockPanelCards::~BlockPanelCards() { clear(); }

void BlockPanelCards::clear()
{
    // Cards go from last to first. Destroying a card destroys its controls, which also takes them
    // off the host panel, so pointers returned by `addKnobCard` end here.
    while (! cards.empty())
        cards.pop_back();
}

BlockPanelCards::Card* BlockPanelCards::addKnobCard (const juce::String& name, juce::NormalisableRange<double> range, double value,
                                           std::function<juce::String (double)> text, std::function<void (double)> change)
{
    auto card = std::make_unique<Card>();
    card->title = upper (tr (name));
    card->knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // The range goes in before the value, since a slider limits a new value to the range it has at
    // that moment.
    card->knob->setNormalisableRange (range);
    card->knob->setColour (juce::Slider::rotarySliderFillColourId, colours::orange);
    card->knob->setValue (value, juce::dontSendNotification);
    // The slider's built-in menu stays off, leaving the right click to the parameter menu.
    card->knob->setPopupMenuEnabled (false);

    card->value = std::make_unique<juce::Label>();
    card->value->setColour (juce::Label::textColourId, colours::amberText);
    card->value->setFont (juce::Font ("TV Mono", 13.0f, juce::Font::bold));
    card->value->setJustificationType (juce::Justification::centred);
    card->value->setText (text (value), juce::dontSendNotification);

    // Plain pointers are enough for the callback: the controls stay at the same address when the
    // card is moved into the list, and the callback is destroyed together with the knob.
    auto* knob = card->knob.get();
    auto* label = card->value.get();
    // `text` is moved into the callback here, so the label's first text has to be set above. Both
    // calls read the value back from the knob, so the label shows what was passed on.
    knob->onValueChange = [knob, label, text = std::move (text), change = std::move (change)] {
        change (knob->getValue());
        label->setText (text (knob->getValue()), juce::dontSendNotification);
    };
    host.addAndMakeVisible (*knob);
    host.addAndMakeVisible (*label);
    return &adopt (std::move (card));
}

void BlockPanelCards::addSwitchCard (const juce::String& name, bool value, std::function<void (bool)> change)
{
    auto card = std::make_unique<Card>();
    card->title = upper (tr (name));
    card->toggle = std::make_unique<Switch> (value, std::move (change));
    host.addAndMakeVisible (*card->toggle);
    adopt (std::move (card));
}

void BlockPanelCards::addChoiceCard (const juce::String& name, const juce::StringArray& choices, int selectedIndex,
                                std::function<void (int)> change)
{
    auto card = std::make_unique<Card>();
    card->title = upper (tr (name));
    card->choice = makeList (choices, selectedIndex);
    auto* list = card->choice.get();
    // Passes the index, one less than the id: the first choice gives 0, and a list with nothing
    // selected would give -1.
    list->onChange = [list, change = std::move (change)] { change (list->getSelectedId() - 1); };
    host.addAndMakeVisible (*list);
    adopt (std::move (card));
}

void BlockPanelCards::addBlockCards (rig::Block& block)
{
    const auto& params = block.type().params;
    // Choices are tested before the toggle flag, so a parameter with both becomes a list; what is
    // neither becomes a knob. Parameters from `maxParams` on get no card.
    for (int i = 0; i < (int) params.size() && i < rig::Block::maxParams; ++i)
    {
        const auto& spec = params[(size_t) i];
        const float live = block.value (i);
        if (! spec.choices.isEmpty())
        {
            auto card = std::make_unique<Card>();
            // Set before `adopt`, which names the control after the parameter when this is 0 or
            // more.
            card->param = i;
            card->title = upper (tr (spec.name));
            // The choice's index is stored as a float, so it is rounded rather than truncated:
            // 1.9999 selects index 2, not 1.
            card->choice = makeList (spec.choices, (int) std::lround (live));
            auto* list = card->choice.get();
            // The value is written first, then the kind of capture is remembered, which concerns
            // one parameter of capture blocks and returns early for others.
            list->onChange = [this, i, list] {
                const int id = list->getSelectedId();
                writeParam (i, id - 1);
                rememberCaptureKind (i, id);
            };
            attachParamMenu (*card, *list, i);
            host.addAndMakeVisible (*list);
            adopt (std::move (card));
        }
        else if (spec.toggle)
        {
            auto card = std::make_unique<Card>();
            card->param = i;
            card->title = upper (tr (spec.name));
            // The parameter is a number: above 0.5 counts as on, as in `follow`, and a switch
            // writes back exactly 1 or 0.
            card->toggle = std::make_unique<Switch> (live > 0.5f, [this, i] (bool on) { writeParam (i, on ? 1.0 : 0.0); });
            attachParamMenu (*card, *card->toggle, i);
            host.addAndMakeVisible (*card->toggle);
            adopt (std::move (card));
        }
        else
        {
            // An interval of 0 leaves the knob without steps, and the skew comes from the
            // parameter's range and its centre.
            const juce::NormalisableRange<double> range (spec.min, spec.max, 0.0, cardValues::knobSkew (spec.min, spec.max, spec.centre));
            // `spec` is captured by copy, so the formatter does not depend on the reference held
            // by this loop.
            auto* card = addKnobCard (
                spec.name, range, live, [spec] (double v) { return spec.format ((float) v); },
                [this, i] (double v) { writeParam (i, v); });
            card->param = i;
            // `addKnobCard` has already adopted the card under a "card." name, as its parameter
            // was unknown then. It is named again now; its index is the last one, the card just
            // added.
            nameControls (*card, cards.size() - 1);
            // A double click returns to the default value, and so does a single click with Alt
            // held.
            card->knob->setDoubleClickReturnValue (true, spec.def, juce::ModifierKeys::altModifier);
            attachParamMenu (*card, *card->knob, i);
        }
    }
}

BlockPanelCards::Card& BlockPanelCards::adopt (std::unique_ptr<Card> card)
{
    // Named before it is added, when the size still equals the index the card is about to get. The
    // returned reference stays good while the list grows, because the list holds pointers to the
    // cards.
    nameControls (*card, cards.size());
    cards.push_back (std::move (card));
    return *cards.back();
}

void BlockPanelCards::nameControls (Card& card, size_t index)
{
    // Parameter 3 gives "param.3" and its label "param.3.value"; a card without a parameter uses
    // its position, as in "card.0".
    const auto id = card.param >= 0 ? "param." + juce::String (card.param) : "card." + juce::String ((int) index);
    if (auto* control = card.control())
    {
        control->setComponentID (id);
        control->setName (card.title);
    }
    if (card.value != nullptr)
        card.value->setComponentID (id + ".value");
}

void BlockPanelCards::attachParamMenu (Card& card, juce::Component& control, int param)
{
    // An earlier listener has to come off before `make_unique` replaces it, or the control would
    // keep a pointer to a destroyed object.
    if (card.menuClick != nullptr)
        control.removeMouseListener (card.menuClick.get());
    card.menuClick = std::make_unique<RightClick> ([this, param] { links.openParamMenu (param); });
    // The flag also covers the control's child components, such as the label inside a list, which
    // would otherwise take the press unheard.
    control.addMouseListener (card.menuClick.get(), true);

    if (card.longPress != nullptr)
        control.removeMouseListener (card.longPress.get());
    card.longPress = std::make_unique<LongPress> ([this, param] (juce::Point<float>) { links.openParamMenu (param); });
    control.addMouseListener (card.longPress.get(), true);
}

//======================================================================================================
void BlockPanelCards::writeParam (int param, double value)
{
    // The block is looked up at each write instead of being captured when the card is made. If it
    // is gone by then, the edit is dropped.
    if (auto* block = links.shownBlock())
        block->setLiveAndSceneValue (param, (float) value);
}

void BlockPanelCards::rememberCaptureKind (int param, int selectedId)
{
    auto* block = links.shownBlock();
    // Passes just the "captype" parameter of a capture block; the range check comes before the
    // index is used on `params`.
    if (block == nullptr || ! block->type().isCapture() || param < 0 || param >= (int) block->type().params.size()
        || block->type().params[(size_t) param].id != "captype")
        return;
    // The kind is stored under the file's full path, so without a loaded file there is nothing to
    // store it for.
    const auto path = block->getLoadedFile().getFullPathName();
    if (path.isEmpty())
        return;

    services::captureKinds::remember (settings, path, selectedId - 1);
}

//======================================================================================================
void BlockPanelCards::follow (const rig::Block& block)
{
    // Every card stays shown: the catalogue's parameters carry no per-mode visibility.
    const auto& params = block.type().params;
    for (const auto& card : cards)
    {
        // Skips cards that stand for no parameter of this block, which also keeps the index below
        // within `params`.
        if (card->param < 0 || card->param >= (int) params.size())
            continue;
        const auto& spec = params[(size_t) card->param];
        const float live = block.value (card->param);
        if (card->knob != nullptr)
        {
            // A knob under the mouse is left alone, or a tick could pull it away from the player's
            // hand. The small tolerance avoids updates for mere rounding differences.
            if (! card->knob->isMouseButtonDown() && std::abs (card->knob->getValue() - (double) live) > 1e-6)
            {
                card->knob->setValue (live, juce::dontSendNotification);
                // The silent `setValue` does not run the knob's callback, so the label has to be
                // updated here.
                card->value->setText (spec.format (live), juce::dontSendNotification);
            }
        }
        else if (card->choice != nullptr)
        {
            // Left alone while its menu is open, so the selection does not change under the
            // player. The index becomes an id again by adding 1.
            if (! card->choice->isPopupActive())
                card->choice->setSelectedId ((int) std::lround (live) + 1, juce::dontSendNotification);
        }
        else if (card->toggle != nullptr)
        {
            card->toggle->setOn (live > 0.5f);
        }
    }
}

//======================================================================================================
int BlockPanelCards::visibleCount() const
{
    // `BlockPanel::layoutCards` sizes the grid by this number, so it must count the same cards
    // that `layout` gives a slot.
    int count = 0;
    for (const auto& card : cards)
        count += card->visible ? 1 : 0;
    return count;
}

int BlockPanelCards::layout (const cardLayout::Grid& grid)
{
    // Counts slots, not cards. With three cards and the middle one hidden, the others get slots 0
    // and 1, and the returned 2 is where the page's own slots begin.
    int k = 0;
    for (const auto& card : cards)
    {
        if (auto* control = card->control())
            control->setVisible (card->visible);
        if (card->value != nullptr)
            card->value->setVisible (card->visible);
        if (! card->visible)
        {
            // Empty bounds make `paint` pass over the card and keep an old position from being
            // reported by `boundsOf`.
            card->bounds = {};
            continue;
        }
        card->bounds = cardLayout::slotBounds (grid, k++);
        if (card->knob != nullptr)
        {
            // A knob comes with its value label, as `addKnobCard` makes both, so the label is used
            // here without a null check.
            const auto parts = cardLayout::knobParts (card->bounds, grid.compact);
            card->knob->setBounds (parts.knob);
            card->value->setBounds (parts.label);
        }
        else if (card->choice != nullptr)
            card->choice->setBounds (cardLayout::choiceBounds (card->bounds, grid.compact));
        else if (card->toggle != nullptr)
            card->toggle->setBounds (cardLayout::switchBounds (card->bounds, grid.compact));
    }
    return k;
}

juce::Rectangle<int> BlockPanelCards::boundsOf (int param) const
{
    // Stays empty when no card has the parameter; should several have it, the last one's bounds
    // are returned.
    juce::Rectangle<int> area;
    for (const auto& card : cards)
        if (card->param == param)
            area = card->bounds;
    return area;
}

void BlockPanelCards::paintTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Justification justification)
{
    g.setColour (colours::dim);
    g.setFont (labelFont (9.5f));
    g.drawText (text, box, justification, true);
}

void BlockPanelCards::paint (juce::Graphics& g) const
{
    for (const auto& card : cards)
    {
        // A card that has not been laid out yet has empty bounds and is skipped as well.
        if (! card->visible || card->bounds.isEmpty())
            continue;
        skin::card (g, card->bounds.toFloat());
        // From 110 px of height a knob card has its title centred at the top; lower knob cards,
        // lists and switches have it at the left.
        const bool tallKnob = card->knob != nullptr && card->bounds.getHeight() >= 110;
        paintTitle (g, card->title, cardLayout::titleBounds (card->bounds),
                    tallKnob ? juce::Justification::centredTop : juce::Justification::topLeft);
        // The panel paints before its child components, so this recess ends up behind the value's
        // text.
        if (card->value != nullptr)
            skin::inset (g, card->value->getBounds().toFloat(), 6.0f);
    }
}
} // namespace ui
