#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace ui
{
/**
    What does not change behind a view (its panel, captions and scales), drawn once into an image at the scale
    it is shown at and blitted on every paint after that; drawn again only when the area, the scale or the
    owner's key (the language, the content behind) changes. Message thread.
*/
class Backdrop
{
public:
    /** Blits the picture of `area`, first drawing it with `paintStill` (in the owner's coordinates) when there
        is none yet or its area, scale or `key` differ from the last drawing. */
    void draw (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& key,
               const std::function<void (juce::Graphics&)>& paintStill);

private:
    juce::Image image;
    juce::Rectangle<int> drawnArea;
    float drawnScale = 0.0f;
    juce::String drawnKey;
};
} // namespace ui
