#include "app/processor/TimerPace.h"

#include <algorithm>

namespace tv
{
TimerPace::TimerPace (platform::TickTimer& t) : timer (t), lastMidiMs (juce::Time::getMillisecondCounter())
{
}

TimerPace::~TimerPace()
{
    cancelPendingUpdate();
}

int TimerPace::ticked (bool midiHandedOn)
{
    const int interval = timer.getTimerInterval();
    const auto now = juce::Time::getMillisecondCounter();
    if (midiHandedOn)
    {
        // MIDI that reached the processor by another road than an input of the device manager's (a host's).
        lastMidiMs = now;
        if (interval != busyMs)
            timer.startTimer (busyMs);
    }
    else if (interval == busyMs && now - lastMidiMs > restAfterMs)
    {
        timer.startTimer (restMs);
    }
    return std::max (1, interval / busyMs);
}

void TimerPace::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&)
{
    triggerAsyncUpdate();
}

void TimerPace::handleAsyncUpdate()
{
    lastMidiMs = juce::Time::getMillisecondCounter();
    if (timer.getTimerInterval() != busyMs)
        timer.startTimer (busyMs);
}
} // namespace tv
