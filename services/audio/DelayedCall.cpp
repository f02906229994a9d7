#include "services/audio/DelayedCall.h"

#include <juce_events/juce_events.h>

namespace services
{
namespace
{
void callAt (juce::uint32 due, std::function<void()> function)
{
    const auto left = (juce::int32) (due - juce::Time::getMillisecondCounter());
    if (left <= 0)
    {
        function();
        return;
    }
    juce::Timer::callAfterDelay (left, [due, function = std::move (function)]() mutable { callAt (due, std::move (function)); });
}
} // namespace

void callNoSoonerThan (int delayMs, std::function<void()> function)
{
    callAt (juce::Time::getMillisecondCounter() + (juce::uint32) delayMs, std::move (function));
}
} // namespace services
