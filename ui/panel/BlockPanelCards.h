#pragma once

#include "ui/panel/CardLayout.h"
#include "ui/widgets/LongPress.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace rig
{
class Block;
} // namespace rig

namespace ui
{
/**
    The block panel's cards: one knob (with its value label), choice list or switch per card, their controls
    children of the panel, laid out in the card grid and painted under them. A block's cards write the block's
    live and scene value through the block, only while it is still the block the panel shows, and open the
    parameter menu on a right click, a Ctrl-click or a long touch. Message thread.
*/
class BlockPanelCards
{
public:
    /** The panel's on/off control: a vertical track with the thumb at the top when on. */
    class Switch : public juce::Component
    {
    public:
        /** A switch standing at `on` that tells `onToggle` of each flip by the player. */
        Switch (bool on, std::function<void (bool)> onToggle);
        ~Switch() override;

        bool isOn() const { return on; }
        /** Moves the switch without telling `onToggle`; repaints only on a change. */
        void setOn (bool shouldBeOn);

        void paint (juce::Graphics& g) override;
        /** Any press flips it, whatever the button. */
        void mouseDown (const juce::MouseEvent& event) override;

    private:
        bool on;
        const std::function<void (bool)> onToggle;
    };

    /** One card: exactly one of a knob (with its value label), a choice list or a switch. */
    struct Card
    {
        ~Card();

        /** Whichever control the card has. */
        juce::Component* control() const;

        int param = -1;
        juce::String title;
        std::unique_ptr<juce::Slider> knob;
        std::unique_ptr<juce::ComboBox> choice;
        std::unique_ptr<Switch> toggle;
        std::unique_ptr<juce::Label> value;
        std::unique_ptr<juce::MouseListener> menuClick;
        std::unique_ptr<LongPress> longPress;
        juce::Rectangle<int> bounds;
        bool visible = true;
    };

    /** What a block's cards need of the panel. */
    struct BlockLinks
    {
        /** The block the panel shows while it is still the rig's; null once it has gone. */
        std::function<rig::Block*()> shownBlock;
        /** Opens the parameter menu of the shown block's parameter. */
        std::function<void (int)> openParamMenu;
    };

    /** Cards whose controls are children of `host`, each control named after its card's title with the component ID
        "param.<index>" on a block parameter's card and "card.<place>" on another; a knob's value label has the
        knob's ID followed by ".value". A capture's kind chosen on its card is kept per file in `settings`. */
    BlockPanelCards (juce::Component& host, juce::PropertiesFile& settings, BlockLinks links);
    ~BlockPanelCards();

    Card* addKnobCard (const juce::String& name, juce::NormalisableRange<double> range, double value,
                       std::function<juce::String (double)> text, std::function<void (double)> change);
    void addSwitchCard (const juce::String& name, bool value, std::function<void (bool)> change);
    void addChoiceCard (const juce::String& name, const juce::StringArray& choices, int selectedIndex,
                        std::function<void (int)> change);
    /** One card per parameter of `block`, showing its live values and writing nothing while they are built. */
    void addBlockCards (rig::Block& block);
    /** Removes every card and its controls. */
    void clear();

    /** Sets the shown controls to the block's live values, leaving alone a knob held and a list dropped down. */
    void follow (const rig::Block& block);

    /** How many cards take a slot of the grid. */
    int visibleCount() const;
    /** Places the visible cards in the grid's slots from the first on; the number of the next free slot. */
    int layout (const cardLayout::Grid& grid);
    void paint (juce::Graphics& g) const;
    /** The bounds of the card of parameter `param`; empty when no card shows it. */
    juce::Rectangle<int> boundsOf (int param) const;

    /** A card's title as every slot of the panel draws it. */
    static void paintTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Justification justification);

private:
    /** Keeps `card`, its controls named. */
    Card& adopt (std::unique_ptr<Card> card);
    /** Gives the card's controls their names and component IDs, as the constructor's comment says. */
    void nameControls (Card& card, size_t index);
    void writeParam (int param, double value);
    /** Keeps the capture kind chosen for the shown capture's file, or forgets it on "automatic". */
    void rememberCaptureKind (int param, int selectedId);
    /** Right click, Ctrl-click and a long touch on `control` open the parameter menu of `param`. */
    void attachParamMenu (Card& card, juce::Component& control, int param);

    juce::Component& host;
    juce::PropertiesFile& settings;
    BlockLinks links;
    std::vector<std::unique_ptr<Card>> cards;

    JUCE_DECLARE_NON_COPYABLE (BlockPanelCards)
};
} // namespace ui
