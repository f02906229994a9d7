#include "tests/app/ProcessorHarness.h"
#include "tests/rig/model/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using testcat::pumpUntil;
using testing_support::ProcessorHarness;
using tv::TimerPace;

// Generous: a loaded machine may hold the message loop for seconds.
constexpr int waitMs = 20000;

TEST (TimerPace, TheProcessorsTimerRestsWithoutMidiAndQuickensAsItComes)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    EXPECT_EQ (p.getTimerInterval(), TimerPace::busyMs) << "a start hands its notes on at once";
    ASSERT_TRUE (pumpUntil ([&] { return p.getTimerInterval() == TimerPace::restMs; }, waitMs)) << "no rest without MIDI";

    // At rest a tick stands for six of 5 ms: the meters keep their 30 ms.
    juce::AudioBuffer<float> fullScale (2, 1);
    fullScale.setSample (0, 0, 1.0f);
    fullScale.setSample (1, 0, 0.0f);
    p.parts().meters.measureOutput (fullScale, 1);
    p.timerCallback();
    EXPECT_EQ (p.parts().meters.level (tv::Meters::outputLeftMeter), 0.0f) << "the meters slowed with the timer";

    // A message at an input, before the audio thread has queued it.
    p.midiArrivals().handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, 64, 127));
    ASSERT_TRUE (pumpUntil ([&] { return p.getTimerInterval() == TimerPace::busyMs; }, waitMs)) << "an input's MIDI";

    // A message the audio thread queued with no word from an input (a host's).
    ASSERT_TRUE (pumpUntil ([&] { return p.getTimerInterval() == TimerPace::restMs; }, waitMs));
    h.buffer.clear();
    h.midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
    p.processBlock (h.buffer, h.midi);
    ASSERT_TRUE (pumpUntil ([&] { return p.getTimerInterval() == TimerPace::busyMs; }, waitMs)) << "queued MIDI";
    EXPECT_TRUE (p.parts().midiControl.lastReceived().has_value());
}
} // namespace
