#include "platform/PointerPoll.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
namespace
{
/** The desktop's poll: JUCE keeps it behind a private base, which only an explicit cast reaches. */
juce::Timer& jucesPoll()
{
    return (juce::Timer&) juce::Desktop::getInstance();
}
} // namespace

PointerPoll::PointerPoll()
{
    jucesPoll().stopTimer();
    startTimerHz (checksPerSecond);
}

PointerPoll::~PointerPoll()
{
    stopTimer();
}

bool PointerPoll::isJucesPollRunning()
{
    return jucesPoll().isTimerRunning();
}

void PointerPoll::timerCallback()
{
    jucesPoll().stopTimer();
}
} // namespace platform
