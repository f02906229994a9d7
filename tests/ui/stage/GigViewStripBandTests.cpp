// The stage view's band of plug-ins driven through the view: clicks on slots with the host's VST3 fixture, and
// no band inside a plug-in host.
#include "tests/ui/stage/PluginHostHarness.h"
#include "tests/ui/stage/PickerControls.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::mouseEvent;

struct GigViewStripBand : testing_support::PluginHostTest
{
    /** A left press at `at` held `heldMs` before its release. */
    void tap (juce::Point<int> at, int heldMs)
    {
        const juce::Time pressed (1'700'000'000'000);
        view->mouseDown (mouseEvent (*view, at, false, pressed, pressed));
        view->mouseUp (mouseEvent (*view, at, false, pressed, pressed + juce::RelativeTime::milliseconds (heldMs)));
    }

    /** The fixture placed into slot index 2 through a click on the empty slot and the picker. */
    void placeFixture()
    {
        scanFixture();
        tap (stripAreas().slots[2].getCentre(), 80);
        ASSERT_TRUE (picker().isVisible());
        testing_support::PickerControls { picker() }.searchEditor().onReturnKey();
        ASSERT_TRUE (host.info (2).loaded);
    }
};

TEST_F (GigViewStripBand, FixturePlacedTappedAndBypassed)
{
    placeFixture();
    EXPECT_EQ (testing_support::PickerControls { picker() }.placeButton().getButtonText(), ui::tr ("Colocar no slot") + " 3");
    EXPECT_FALSE (host.info (2).bypass);
    EXPECT_TRUE (paintStrip().filledWith (juce::Colour (0x99ff9f1f)));

    int changes = 0;
    host.onChange = [&] { ++changes; };
    const auto body = stripAreas().slots[2].getCentre();
    tap (body, 600);
    EXPECT_TRUE (host.info (2).bypass);
    EXPECT_EQ (changes, 1);
    tap (body, 0);
    EXPECT_FALSE (host.info (2).bypass);

    // Dragged releases and presses outside any slot do nothing.
    view->mouseDown (mouseEvent (*view, body));
    view->mouseUp (mouseEvent (*view, body, true));
    tap ({ stripAreas().slots[2].getX() - 5, body.y }, 80);
    EXPECT_FALSE (host.info (2).bypass);
    EXPECT_FALSE (picker().isVisible());
}

TEST_F (GigViewStripBand, NoStripNoSlotClicks)
{
    view = makeView (false, 1320, 870);
    EXPECT_TRUE (stripAreas().strip.isEmpty());
    tap ({ 400, 800 }, 80);
    EXPECT_FALSE (picker().isVisible());
}
} // namespace
