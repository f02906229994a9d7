/*
 * Runs a function once a deadline on the wrapping millisecond counter has passed, re-arming the
 * tick timer with the time left after an early wake.
 */
#include "services/audio/DelayedCall.h"

#include "platform/TickTimer.h"
#include "services/audio/MillisecondCounter.h"

namespace services
{
namespace
{
void callAt (juce::uint32 due, std::function<void()> function)
{
    const auto left = elapsedSince (millisecondsNow(), due);
    // A delay of zero runs the function here, before the caller gets control back.
    if (left <= 0)
    {
        function();
        return;
    }
    platform::callAfterDelay (left, [due, function = std::move (function)]() mutable { callAt (due, std::move (function)); });
}
} // namespace

void callNoSoonerThan (int delayMs, std::function<void()> function)
{
    callAt (millisecondsNow() + (std::uint32_t) delayMs, std::move (function));
}
} // namespace services
