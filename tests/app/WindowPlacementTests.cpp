#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

namespace
{
TEST (WindowPlacement, CentredWhenUnsavedOtherwiseKeptOnTheDisplayHoldingMostOfIt)
{
    using R = juce::Rectangle<int>;
    const juce::Array<R> displays { R (0, 0, 1920, 1050), R (1920, 0, 2560, 1400) };
    constexpr int unset = tv::unsavedWindowPosition;
    struct Case
    {
        const char* name;
        int x, y;
        R expected;
    };
    const Case cases[] = {
        { "unsaved: centred on the primary display", unset, unset, { 300, 90, 1320, 870 } },
        { "one coordinate unsaved", 50, unset, { 300, 90, 1320, 870 } },
        { "inside the primary display", 100, 50, { 100, 50, 1320, 870 } },
        { "mostly on the second display: kept there", 3000, 700, { 3000, 530, 1320, 870 } },
        { "straddling, mostly on the primary", 1000, 10, { 600, 10, 1320, 870 } },
        { "above and left of everything", -500, -400, { 0, 0, 1320, 870 } },
        { "far off to the right: the nearest display", 9000, 100, { 3160, 100, 1320, 870 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (tv::placeWindow (1320, 870, c.x, c.y, displays), c.expected);
    }
}

TEST (WindowPlacement, AWindowLargerThanItsDisplayKeepsItsTopLeftOnScreen)
{
    const juce::Array<juce::Rectangle<int>> displays { juce::Rectangle<int> (0, 0, 1280, 800) };
    EXPECT_EQ (tv::placeWindow (1320, 870, 200, 100, displays), juce::Rectangle<int> (0, 0, 1320, 870));
}
} // namespace
