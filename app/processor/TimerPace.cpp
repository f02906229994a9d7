#include "app/processor/TimerPace.h"

#include "platform/MonotonicClock.h"

#include <algorithm>

namespace tv
{
TimerPace::TimerPace (platform::TickTimer& t) : timer (t), lastMidiMs (platform::millisecondsNow())
{
}

TimerPace::~TimerPace()
{
    cancelPendingUpdate();
}

int TimerPace::ticked (bool midiHandedOn)
{
    const int interval = timer.getTimerInterval();
    if (midiHandedOn)
        quicken(); // MIDI that reached the processor by another road than an input of the device manager's (a host's)
    else if (interval == busyMs && platform::elapsedSince (lastMidiMs, platform::millisecondsNow()) > restAfterMs)
        timer.startTimer (restMs);
    return std::max (1, interval / busyMs);
}

void TimerPace::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&)
{
    triggerAsyncUpdate();
}

void TimerPace::handleAsyncUpdate()
{
    quicken();
}

void TimerPace::quicken()
{
    lastMidiMs = platform::millisecondsNow();
    if (timer.getTimerInterval() != busyMs)
        timer.startTimer (busyMs);
}
} // namespace tv
