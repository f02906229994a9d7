#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace rig
{
class Rig;
}

namespace tv
{
class ControlParameters;
class Footswitches;
} // namespace tv

namespace ui
{
/**
    The stage view's cards: the twelve footswitches in stomp mode, the six scenes in scene mode, none in preset
    mode. Where each card goes, what it shows and the card a pointer holds down, which presses its footswitch as
    a hardware switch would. What a card shows is read from the parts on every paint. Message thread.
*/
class GigViewCards
{
public:
    /** What the view's editing adds to the cards: the edit toggle and the card being renamed, with the bottom of
        the rename field over it. */
    struct Editing
    {
        bool editMode = false;
        int renaming = -1;
        int renameFieldBottom = 0;
    };

    GigViewCards (tv::Footswitches& footswitches, const rig::Rig& rig, const tv::ControlParameters& controls);
    /** Lets go of a card still held. */
    ~GigViewCards();

    /** Lays the cards out in the view's content area. */
    void layout (juce::Rectangle<int> content);
    /** How many cards the current foot mode shows: 12, 6, or none in preset mode. */
    int count() const;
    /** Card `card` of the current foot mode; empty in preset mode and for a card the mode does not have. */
    juce::Rectangle<int> bounds (int card) const;
    /** Card `card` with its glow and shadow, which reach past its bounds. */
    juce::Rectangle<int> area (int card) const;
    /** The card at `p`, or -1. */
    int cardAt (juce::Point<int> p) const;

    /** Draws card `card`; gives back what it drew, as `key` would. */
    juce::String paint (juce::Graphics& g, int card, const Editing& editing) const;
    /** What card `card` shows, as a key for `ShownAreas`. */
    juce::String key (int card, const Editing& editing) const;
    /** The name card `card` has without a name of its own in the current foot mode. */
    juce::String originalName (int card) const;

    /** Presses the footswitch of `card` and holds it; one card is held at a time, so a second press lets the
        first go. */
    void press (int card);
    /** Releases the footswitch whose card is held; false when none was. */
    bool releaseHeld();

private:
    tv::Footswitches& footswitches;
    const rig::Rig& rig;
    const tv::ControlParameters& controls;
    juce::Rectangle<int> content;
    int heldCard = -1;

    JUCE_DECLARE_NON_COPYABLE (GigViewCards)
};
} // namespace ui
