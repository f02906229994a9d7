/*
 * Draws the key's face, then hands the owner's painter a box and a colour that follow the toggled
 * and pressed states.
 */
#include "ui/widgets/IconButton.h"

#include "ui/look/Colours.h"
#include "ui/look/Skin.h"

#include <utility>

namespace ui
{
IconButton::IconButton (const juce::String& name, Painter iconPainter, juce::Colour accentColour)
    : juce::Button (name), painter (std::move (iconPainter)), accent (accentColour)
{
}

IconButton::~IconButton() = default;

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto body = getLocalBounds().toFloat().reduced (1.0f, 2.0f);
    const bool on = getToggleState();
    // The corner radius is 28 % of the height up to 12: a 40 high body gets 11.2, a 50 high one
    // 12.
    skin::raised (g, body, juce::jmin (0.28f * body.getHeight(), 12.0f), highlighted, down,
                  on ? accent : juce::Colours::transparentBlack);

    // Toggled on wins over pressed, so a lit key keeps its light accent while held down.
    const auto iconColour = on ? colours::towardsWhite (accent, 4, 5) : (down ? colours::dim : colours::icon);
    const auto iconBox = body.reduced (0.25f * body.getHeight()).translated (0.0f, down ? 1.0f : 0.0f);
    if (painter)
        painter (g, iconBox, iconColour);
}
} // namespace ui
