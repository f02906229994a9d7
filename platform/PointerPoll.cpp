#include "platform/PointerPoll.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
namespace
{
/** The desktop's poll: JUCE keeps it behind a private base, which only an explicit cast reaches. JUCE 7.0.5 has no
    public way to it: the desktop stops it only when its last listener to every mouse event goes, which a text
    editor's never does while the editor lives, and starts it again at every listener added or removed and every
    mouse event a component hands its listeners. */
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
