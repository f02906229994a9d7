#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Icons drawn in code. Each draws into the largest square centred in the area it is given, in the given
    colour; an area of zero size draws nothing visible. Message thread.
*/
namespace ui
{
/** A tuning fork with two sound marks, stroked `thickness` pixels wide. */
void drawTunerIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float thickness);

/** A pencil, stroked `thickness` pixels wide. */
void drawPencilIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float thickness);

/** A MIDI connector: ring, five pins and the key, the ring stroked `thickness` pixels wide. */
void drawMidiIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float thickness);

/** The stage view's button: eight footswitch pads in two rows of four. */
void drawFootswitchGridIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

/** The options button: an eight-toothed gear round a hole. */
void drawGearIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

/** A window: a rounded frame as wide as the area's smaller side and 0.82 of it high, centred, with a title bar
    line, both stroked 1.8 px. */
void drawWindowIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

/** The mark of a preset still loading: a three-quarter ring as wide as the area's smaller side, stroked
    `thickness` pixels wide. */
void drawLoadingMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float thickness);
} // namespace ui
