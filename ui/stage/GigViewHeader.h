#pragma once

#include "ui/widgets/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tv
{
class Footswitches;
class PresetLibrary;
class Tempo;
} // namespace tv

namespace ui
{
/** A wide header button of the stage view: a face with an icon and its text, amber while toggled on. */
class LabelButton : public juce::Button
{
public:
    using Painter = IconButton::Painter;

    /** A button showing `text` after the symbol `icon` draws into the box it is given, in the colour it is
        given; without an icon only the text is drawn. */
    LabelButton (const juce::String& text, Painter icon);

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const Painter icon;
};

/**
    The stage view's header band: where its wordmark, mode box, bank and tempo read-outs and buttons go at a
    size, and the drawing of the band with the beat lamp. The buttons are the view's; the band only says where
    they go. Everything it draws is read from the parts on every paint. Message thread.
*/
class GigViewHeader
{
public:
    /** Where everything in the band goes; the bank's arrows sit inside `bankBox`. */
    struct Areas
    {
        juce::Rectangle<int> band, wordmark, modeBox, bankBox, tempoBox;
        std::array<juce::Rectangle<int>, 3> modeButtons;
        juce::Rectangle<int> bankDown, bankUp, rename, tempoTap, tuner, editor;
    };

    GigViewHeader (const tv::Footswitches& footswitches, const tv::PresetLibrary& presets, const tv::Tempo& tempo);

    /** Lays the band out across a view of `width` by `height`; items shrink on a narrow view. */
    void layout (int width, int height);
    const Areas& areas() const { return shownAreas; }

    /** Draws the band; gives back what the beat lamp was drawn with, as `lampKey` would. */
    juce::String paint (juce::Graphics& g) const;

    /** The beat lamp's brightness now, as a key for `ShownAreas`. */
    juce::String lampKey() const;
    /** The tempo number as shown, as a key for `ShownAreas`. */
    juce::String bpmKey() const;
    /** The bank shown (none outside preset mode), as a key for `ShownAreas`. */
    juce::String bankKey() const;
    /** The beat lamp's outer halo. */
    juce::Rectangle<int> beatLampArea() const;
    /** The tempo number. */
    juce::Rectangle<int> bpmArea() const;

private:
    void paintBand (juce::Graphics& g) const;
    juce::String paintTempo (juce::Graphics& g) const;

    const tv::Footswitches& footswitches;
    const tv::PresetLibrary& presets;
    const tv::Tempo& tempo;
    Areas shownAreas;
};
} // namespace ui
