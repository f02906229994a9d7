#include "ui/IconButton.h"

#include "ui/Skin.h"

namespace ui
{
namespace
{
/** Each colour channel moved a fifth of the way to full (255 - 0.8 (255 - c), truncated), alpha kept. */
juce::Colour fifthTowardsWhite (juce::Colour c)
{
    // In whole numbers: a floating 0.8 is a hair more than 0.8, and 0 would become 50 instead of 51.
    const auto lift = [] (juce::uint8 channel) { return (juce::uint8) ((255 + 4 * channel) / 5); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}
} // namespace

IconButton::IconButton (const juce::String& name, Painter iconPainter)
    : juce::Button (name), painter (std::move (iconPainter))
{
}

IconButton::~IconButton() = default;

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto body = getLocalBounds().toFloat().reduced (1.0f, 2.0f);
    const bool on = getToggleState();
    skin::raised (g, body, juce::jmin (0.28f * body.getHeight(), 12.0f), highlighted, down,
                  on ? accent : juce::Colours::transparentBlack);

    const auto iconColour = on ? fifthTowardsWhite (accent) : juce::Colour (down ? 0xff9a9aa3 : 0xffe6e6ea);
    const auto iconBox = body.reduced (0.25f * body.getHeight()).translated (0.0f, down ? 1.0f : 0.0f);
    if (painter)
        painter (g, iconBox, iconColour);
}
} // namespace ui
