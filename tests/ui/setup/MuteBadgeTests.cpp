/*
 * Paints the badge off screen in each listed state and compares one fill and one outline pixel
 * with exact colours.
 */
#include "ui/setup/MuteBadge.h"

#include <gtest/gtest.h>

TEST (MuteBadge, LooksByCutAndHoverNotByPress)
{
    ui::MuteBadge badge;
    badge.setSize (140, 40);
    // Returns the pixel inside the body, then the one midway along the top edge. The image starts
    // transparent, so an unpainted spot matches no expected colour.
    const auto look = [&badge] (bool highlighted, bool down) {
        juce::Image image (juce::Image::ARGB, 140, 40, true);
        juce::Graphics g (image);
        badge.paintButton (g, highlighted, down);
        return std::pair { image.getPixelAt (120, 8), image.getPixelAt (70, 0) };
    };
    // Press rows repeat the colours of their unpressed twins. Hover changes only the fill: live
    // goes from 0xff17181d to 0xff24262d, outline unchanged.
    const struct { bool cut, highlighted, down; juce::uint32 fill, outline; } cases[] = {
        { true, false, false, 0xff2a1f00, 0xffffd60a }, { true, false, true, 0xff2a1f00, 0xffffd60a },
        { true, true, false, 0xff3a2c00, 0xffffd60a },  { false, false, false, 0xff17181d, 0xff26272e },
        { false, false, true, 0xff17181d, 0xff26272e }, { false, true, false, 0xff24262d, 0xff26272e },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.cut ? "cut" : "live") + (c.highlighted ? " hover" : "") + (c.down ? " down" : ""));
        // The badge is shared by all rows, so each must set its own state before painting.
        badge.setCut (c.cut);
        const auto [fill, outline] = look (c.highlighted, c.down);
        EXPECT_EQ (fill, juce::Colour (c.fill));
        EXPECT_EQ (outline, juce::Colour (c.outline));
    }
}
