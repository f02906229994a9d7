#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/support/OnScreen.h"
#include "tests/ui/support/XErrors.h"
#include "ui/widgets/LongPress.h"

#include <gtest/gtest.h>

namespace
{
using Source = juce::MouseInputSource::InputSourceType;

/** JUCE's Linux windowing has no touch sources (a touch handed to a peer is dropped), so these tests press
    with a pen and let it count as a finger. */
struct PenAsFinger : ui::LongPress
{
    using ui::LongPress::LongPress;
    bool isTouch (const juce::MouseInputSource& source) const override { return source.isPen(); }
};
constexpr auto finger = Source::pen;

/** A window on the screen watched by a long press, with presses injected through its peer as the
    windowing system delivers them. */
struct WatchedWindow
{
    /** Watched by a long press that takes a pen for a finger, or by the real one (touches only). */
    explicit WatchedWindow (bool penCountsAsFinger = true)
    {
        const auto record = [this] (juce::Point<float> where) { presses.push_back (where); };
        if (penCountsAsFinger)
            longPress = std::make_unique<PenAsFinger> (record);
        else
            longPress = std::make_unique<ui::LongPress> (record);
        target.setBounds (100, 120, 200, 200);
        target.addToDesktop (0);
        target.setVisible (true);
        target.addMouseListener (longPress.get(), false);
        // Presses reach the window only once the X server shows it.
        EXPECT_TRUE (testcat::pumpUntil ([this] { return target.getPeer()->contains ({ 100, 100 }, true); }, 5000));
    }

    ~WatchedWindow() { target.removeMouseListener (longPress.get()); }

    /** Like the windowing system: the source arrives over the window, then its button goes down. */
    void press (Source source, juce::Point<float> position)
    {
        send (source, position, false);
        send (source, position, true);
    }

    void drag (Source source, juce::Point<float> position) { send (source, position, true); }
    void release (Source source, juce::Point<float> position) { send (source, position, false); }

    /** Runs the armed hold timer's callback now, as holding for its interval would. */
    void holdUntilDue()
    {
        ASSERT_TRUE (longPress->isTimerRunning());
        EXPECT_EQ (longPress->getTimerInterval(), 520);
        longPress->timerCallback();
    }

    const testing_support::IgnoredXErrors ignoredXErrors;
    juce::Component target;
    std::unique_ptr<ui::LongPress> longPress;
    std::vector<juce::Point<float>> presses;

private:
    void send (Source source, juce::Point<float> position, bool buttonDown)
    {
        const auto modifiers = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        target.getPeer()->handleMouseEvent (source, position, modifiers, juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
};

TEST (LongPress, TouchHeldStillFiresOnceWithItsScreenPosition)
{
    if (! testing_support::OnScreen::available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    WatchedWindow w;
    w.press (finger, { 50.0f, 60.0f });
    // The real timer, end to end: the touch is simply held.
    EXPECT_TRUE (testcat::pumpUntil ([&] { return w.longPress->hasFired(); }, 3000));
    testcat::pumpFor (700);
    w.release (finger, { 50.0f, 60.0f });

    ASSERT_EQ (w.presses.size(), 1u);
    EXPECT_EQ (w.presses[0], w.target.localPointToGlobal (juce::Point<int> (50, 60)).toFloat());
    EXPECT_TRUE (w.longPress->hasFired()); // still there for the owner's own release handling
}

TEST (LongPress, MovingNinePixelsOrReleasingEarlyKeepsItAnOrdinaryPress)
{
    if (! testing_support::OnScreen::available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const struct { const char* name; float move; bool fires; } cases[] = {
        { "moved 8.4 px", 8.4f, true },
        { "moved 8.6 px", 8.6f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WatchedWindow w;
        w.press (finger, { 40.0f, 40.0f });
        w.drag (finger, { 40.0f + c.move, 40.0f });
        w.drag (finger, { 40.0f, 40.0f }); // coming back does not arm it again
        if (w.longPress->isTimerRunning())
            w.holdUntilDue();
        w.release (finger, { 40.0f, 40.0f });
        EXPECT_EQ (w.longPress->hasFired(), c.fires);
        EXPECT_EQ (w.presses.size(), c.fires ? 1u : 0u);
    }

    WatchedWindow early;
    early.press (finger, { 40.0f, 40.0f });
    EXPECT_TRUE (early.longPress->isTimerRunning());
    early.release (finger, { 40.0f, 40.0f });
    EXPECT_FALSE (early.longPress->isTimerRunning());
    EXPECT_FALSE (early.longPress->hasFired());
    EXPECT_TRUE (early.presses.empty());
}

TEST (LongPress, MousePressNeverFiresAndClearsTheLastLongPress)
{
    if (! testing_support::OnScreen::available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    WatchedWindow w;
    w.press (finger, { 40.0f, 40.0f });
    w.holdUntilDue();
    w.release (finger, { 40.0f, 40.0f });
    ASSERT_TRUE (w.longPress->hasFired());

    w.press (Source::mouse, { 70.0f, 70.0f });
    EXPECT_FALSE (w.longPress->hasFired());
    EXPECT_FALSE (w.longPress->isTimerRunning());
    w.release (Source::mouse, { 70.0f, 70.0f });
    EXPECT_EQ (w.presses.size(), 1u);
}

TEST (LongPress, OnlyTouchesCount)
{
    if (! testing_support::OnScreen::available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    WatchedWindow w (false);
    for (const auto source : { Source::mouse, Source::pen })
    {
        SCOPED_TRACE ((int) source);
        w.press (source, { 40.0f, 40.0f });
        EXPECT_FALSE (w.longPress->isTimerRunning());
        testcat::pumpFor (600);
        w.release (source, { 40.0f, 40.0f });
    }
    EXPECT_FALSE (w.longPress->hasFired());
    EXPECT_TRUE (w.presses.empty());
}
} // namespace
