#pragma once

#include "platform/TickTimer.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace tv
{
/**
    How often the processor's timer ticks: every `busyMs` while MIDI comes in, so that a message the audio thread
    queued is handed on within 5 ms of its buffer, and every `restMs` once a second has passed with none, when the
    meters' own rate is all the timer serves and the message thread need not wake 200 times a second. A message
    arriving at a MIDI input quickens the timer at once, before the audio thread has queued it: the device manager
    tells `handleIncomingMidiMessage` on the MIDI thread. Message thread, except that call.
*/
class TimerPace : public juce::MidiInputCallback, private juce::AsyncUpdater
{
public:
    static constexpr int busyMs = 5;
    static constexpr int restMs = 30;
    static constexpr int restAfterMs = 1000;

    /** Paces `timer`, which its owner starts at the busy rate (a start has notes and files to hand on). */
    explicit TimerPace (platform::TickTimer& timer);
    ~TimerPace() override;

    /** The timer has ticked; `midiHandedOn` whether the tick handed on any MIDI, which quickens it too. Returns
        how many of the busy rate's ticks the tick stood for. */
    int ticked (bool midiHandedOn);
    /** The MIDI thread: a message came in at an enabled input. */
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;

private:
    void handleAsyncUpdate() override;
    /** MIDI has come: back to the busy rate, and the rest counted from now. */
    void quicken();

    platform::TickTimer& timer;
    juce::uint32 lastMidiMs; // millisecond counter when MIDI last came in or was handed on
};
} // namespace tv
