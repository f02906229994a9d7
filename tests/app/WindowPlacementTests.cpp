/*
 * Checks three functions that take plain rectangles and numbers, so no window or screen is needed.
 * placeWindow turns a wanted size and saved position into bounds on one display, and fittingScale
 * finds the factor at which the window fits the display it opens on. windowFit combines scale and
 * place into what is still to be done to a window, given what is shown now. The tests run tables
 * of named cases over a 1320 x 870 window, with the expected values worked out from the display
 * areas and the frame.
 */
#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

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
    // The display with the larger share of the window is chosen first, then the window is pushed
    // inside it. At x = 1000 it spans 1000 to 2320, 920 px on the primary and 400 on the second,
    // so x becomes 1920 - 1320 = 600. At y = 700 it would end at 1570 on a display 1400 high, so y
    // becomes 530. A single unset coordinate discards the other one too.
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
        // Adds the case's name to a failure message, since every row fails at the same source
        // line.
        SCOPED_TRACE (c.name);
        EXPECT_EQ (tv::placeWindow (1320, 870, c.x, c.y, displays), c.expected);
    }
}

TEST (WindowPlacement, TheWindowManagersFrameLiesInsideTheUserAreaToo)
{
    using R = juce::Rectangle<int>;
    constexpr int unset = tv::unsavedWindowPosition;
    const juce::Array<R> displays { R (0, 0, 1920, 1050) };
    const juce::BorderSize<int> frame (20, 1, 1, 1); // a title bar and thin borders
    // The frame goes around the given bounds, so they must stay clear of the area's edges by its
    // borders. The lowest y is 1050 - 1 - 870 = 179 and the highest is 20, the title bar's height.
    // Centring counts the frame's 21 px of height: (1050 - 891) / 2 + 20 = 99.5, expected as 100.
    const struct { const char* name; int x, y; R expected; } cases[] = {
        { "unsaved: the window and its frame centred", unset, unset, { 300, 100, 1320, 870 } },
        { "the title bar above the screen's top", 100, 5, { 100, 20, 1320, 870 } },
        { "the bottom border below the screen", 100, 400, { 100, 179, 1320, 870 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (tv::placeWindow (1320, 870, c.x, c.y, displays, frame), c.expected);
    }
    // A 1366 x 768 desktop with a 40 px panel: the scale leaves room for the frame in what the panel leaves.
    EXPECT_FLOAT_EQ (tv::fittingScale (1320, 870, unset, unset, 0.0, { R (0, 0, 1366, 728) }, frame), (728.0f - 21.0f) / 870.0f);
}

TEST (WindowPlacement, AWindowLargerThanItsDisplayKeepsItsTopLeftOnScreen)
{
    const juce::Array<juce::Rectangle<int>> displays { juce::Rectangle<int> (0, 0, 1280, 800) };
    // No position can fit 1320 x 870 into 1280 x 800, so the top left corner wins over the saved
    // 200 x 100. The size comes back unchanged, because shrinking is left to fittingScale.
    EXPECT_EQ (tv::placeWindow (1320, 870, 200, 100, displays), juce::Rectangle<int> (0, 0, 1320, 870));
}

TEST (WindowPlacement, TheEditorIsScaledDownToFitAndKeepsAScaleThatStillFits)
{
    using R = juce::Rectangle<int>;
    constexpr int unset = tv::unsavedWindowPosition;
    // A saved scale of 0 means none was kept. Without a frame argument, 40 px of height are set
    // aside and no width: 1366 x 768 gives 728 / 870 = 0.837 by height against 1366 / 1320 by
    // width, and the smaller one counts. On 1280 x 1024 the width gives 0.970 and the height
    // 1.131, so the width decides. The result does not go above 1 however large the display is.
    const struct
    {
        const char* name;
        R area;
        double saved;
        float expected;
    } cases[] = {
        { "room enough", R (0, 0, 1920, 1050), 0.0, 1.0f },
        { "a 1366 x 768 laptop: the height decides", R (0, 0, 1366, 768), 0.0, (768.0f - 40.0f) / 870.0f },
        { "a narrow screen: the width decides", R (0, 0, 1280, 1024), 0.0, 1280.0f / 1320.0f },
        { "a kept scale", R (0, 0, 1920, 1050), 0.75, 0.75f },
        { "a kept scale too large for this screen", R (0, 0, 1366, 768), 0.95, (768.0f - 40.0f) / 870.0f },
        { "a kept scale above 1 is no scale", R (0, 0, 1920, 1050), 1.5, 1.0f },
        { "a negative kept scale is no scale", R (0, 0, 1366, 768), -2.0, (768.0f - 40.0f) / 870.0f },
        { "an empty display", R(), 0.0, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FLOAT_EQ (tv::fittingScale (1320, 870, unset, unset, c.saved, { c.area }), c.expected);
    }
    // With no display or an empty one there is nothing to fit to, and the window keeps its full
    // size.
    EXPECT_FLOAT_EQ (tv::fittingScale (1320, 870, unset, unset, 0.0, {}), 1.0f) << "no display known";
    // A sliver of a user area still leaves the window a size.
    EXPECT_GT (tv::fittingScale (1320, 870, unset, unset, 0.0, { R (0, 0, 1366, 20) }), 0.0f);
}

TEST (WindowPlacement, TheScaleFitsTheDisplayTheWindowOpensOn)
{
    using R = juce::Rectangle<int>;
    constexpr int unset = tv::unsavedWindowPosition;
    // A large primary display with a 1366 x 768 laptop screen to its right.
    const juce::Array<R> displays { R (0, 0, 2560, 1400), R (2560, 200, 1366, 768) };
    constexpr float laptop = (768.0f - 40.0f) / 870.0f;
    // The display is picked before the scale, by the same rule of the larger share. At 2000 x 220
    // the unscaled window has 560 px of its width on the primary and 760 on the laptop, so the
    // laptop's 0.837 applies. At 0.9 it spans 1800 to 2988, with 760 px on the primary and 428 on
    // the laptop, so 0.9 may stay.
    const struct
    {
        const char* name;
        int x, y;
        double saved;
        float expected;
    } cases[] = {
        { "unsaved: the primary display", unset, unset, 0.0, 1.0f },
        { "one coordinate unsaved: the primary display", 2700, unset, 0.0, 1.0f },
        { "saved on the primary display", 100, 100, 0.0, 1.0f },
        { "saved on the laptop", 2600, 220, 0.0, laptop },
        { "mostly on the laptop", 2000, 220, 0.0, laptop },
        { "mostly on the primary display", 1000, 220, 0.0, 1.0f },
        { "off to the right: the nearest display is the laptop", 9000, 300, 0.0, laptop },
        // At 0.9, 2000 x 220 is 1800 x 198 in display pixels: the smaller window is mostly on the primary display.
        { "a place saved at a scale counts that scale's pixels", 2000, 220, 0.9, 0.9f },
        { "a kept scale too large for the laptop", 3000, 300, 0.95, laptop },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FLOAT_EQ (tv::fittingScale (1320, 870, c.x, c.y, c.saved, displays), c.expected);
    }
}

TEST (WindowPlacement, AFittingSetsTheScaleOnceAndThenPlacesOrMovesTheWindowOnlyWhereItMissed)
{
    using R = juce::Rectangle<int>;
    using P = juce::Point<int>;
    constexpr int unset = tv::unsavedWindowPosition;
    const juce::Array<R> roomy { R (0, 0, 1920, 1050) };
    const juce::Array<R> laptop { R (0, 0, 1366, 768) };
    constexpr float laptopScale = (768.0f - 40.0f) / 870.0f;
    // At 0.5 the place saved as 400 x 300 is 200 x 150 on the screen, a client area of 660 x 435 there.
    const tv::WindowRequest halfScale { 1320, 870, 400, 300, 0.5 };
    const tv::WindowRequest unsaved { 1320, 870, unset, unset, 0.0 };
    // request, first, shownScale and shown describe the window before the call, the last four
    // fields what must be done. Places and moves are in the window's scaled pixels, while shown is
    // in display pixels: standing at 205 x 180 instead of 200 x 150 at scale 0.5 asks for a move
    // of (-5, -30) / 0.5 = (-10, -60). After the first fitting the scale may shrink but not grow.
    // A new scale comes with a full place, even when the window is already shown.
    const struct
    {
        const char* name;
        tv::WindowRequest request;
        float shownScale;
        bool first;
        std::optional<R> shown;
        juce::Array<R> displays;
        float scale;
        bool setScale;
        std::optional<R> place;
        std::optional<P> moveBy;
    } cases[] = {
        { "first, unsaved: centred with its title bar", unsaved, 1.0f, true, std::nullopt, roomy, 1.0f, true,
          R (300, 110, 1320, 870), std::nullopt },
        { "first, at a kept scale: the saved place in that scale's pixels", halfScale, 1.0f, true, std::nullopt, roomy,
          0.5f, true, R (400, 300, 1320, 870), std::nullopt },
        { "first on a laptop: smaller", unsaved, 1.0f, true, std::nullopt, laptop, laptopScale, true,
          R ((int) std::lround (131 / laptopScale), (int) std::lround (40 / laptopScale), 1320, 870), std::nullopt },
        { "standing where it was put", halfScale, 0.5f, false, R (200, 150, 660, 435), roomy, 0.5f, false,
          std::nullopt, std::nullopt },
        { "a pixel off is where it was put", halfScale, 0.5f, false, R (201, 149, 660, 435), roomy, 0.5f, false,
          std::nullopt, std::nullopt },
        { "put elsewhere by the window manager: moved back in scaled pixels", halfScale, 0.5f, false,
          R (205, 180, 660, 435), roomy, 0.5f, false, std::nullopt, P (-10, -60) },
        { "not yet on the screen: placed again", halfScale, 0.5f, false, std::nullopt, roomy, 0.5f, false,
          R (400, 300, 1320, 870), std::nullopt },
        { "a scale that would grow stays", unsaved, 0.7f, false, R (0, 0, 924, 609), roomy, 0.7f, false,
          std::nullopt, P (711, 344) }, // centred at 0.7: 498 x 241 on the screen
        { "a frame that needs a smaller scale: shrunk and placed", unsaved, 1.0f, false, R (0, 0, 1320, 870), laptop,
          laptopScale, true, R ((int) std::lround (131 / laptopScale), (int) std::lround (40 / laptopScale), 1320, 870),
          std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto fit = tv::windowFit (c.request, c.shownScale, c.first, c.shown, c.displays, tv::assumedWindowFrame);
        EXPECT_FLOAT_EQ (fit.scale, c.scale);
        EXPECT_EQ (fit.setScale, c.setScale);
        EXPECT_EQ (fit.place, c.place);
        EXPECT_EQ (fit.moveBy, c.moveBy);
        // A window is settled when it needs neither a place nor a move, which is what a caller can
        // test to stop fitting again.
        EXPECT_EQ (fit.settled(), ! c.place.has_value() && ! c.moveBy.has_value());
    }
}
} // namespace
