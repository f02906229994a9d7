/*
 * Fills the processor's MIDI queue through processBlock and empties it in a single call from the
 * receiving side. takeQueuedMidi hands the messages over for checking, while drainMidi and
 * timerCallback are judged only by the empty queue.
 */
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using testing_support::ProcessorHarness;

TEST (MidiQueue, ABufferOfMessagesIsHandedOverInOneTickInOrder)
{
    ProcessorHarness h (512);
    auto& p = *h.processor;
    h.buffer.clear();
    struct Taken { juce::MidiMessage message; double time; };
    std::vector<Taken> taken;
    const auto collect = [&] (const juce::MidiMessage& m, double time) { taken.push_back ({ m, time }); };

    // A first buffer moves the ring's positions on, so the next 511 entries wrap around its end.
    for (int i = 0; i < 300; ++i)
        h.midi.addEvent (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 1), i);
    p.processBlock (h.buffer, h.midi);
    p.drainMidi();
    ASSERT_EQ (p.midiFifo.getNumReady(), 0);

    // Channel, controller and value together encode i, so a lost or swapped message shows: i = 300
    // gives channel 13, controller 44, value 2. Nothing here clears h.midi, so processBlock must
    // have left it empty.
    for (int i = 0; i < 511; ++i)
        h.midi.addEvent (juce::MidiMessage::controllerEvent (1 + i % 16, i % 128, i / 128), i);
    p.processBlock (h.buffer, h.midi);
    p.takeQueuedMidi (collect);
    ASSERT_EQ (taken.size(), 511u);
    for (int i = 0; i < 511; ++i)
    {
        const auto& m = taken[(size_t) i].message;
        ASSERT_TRUE (m.isController());
        EXPECT_EQ (m.getChannel(), 1 + i % 16);
        EXPECT_EQ (m.getControllerNumber(), i % 128);
        EXPECT_EQ (m.getControllerValue(), i / 128);
        // Times are in seconds and run on across buffers: the first took 512 samples, so message 0
        // is due at 512 / 48000, about 10.67 ms.
        EXPECT_DOUBLE_EQ (taken[(size_t) i].time, (512.0 + i) / 48000.0);
        EXPECT_DOUBLE_EQ (m.getTimeStamp(), taken[(size_t) i].time);
    }
    EXPECT_EQ (p.midiFifo.getNumReady(), 0);

    // The timer's tick empties a full queue at once.
    for (int i = 0; i < 511; ++i)
        h.midi.addEvent (juce::MidiMessage::programChange (1, i % 128), i);
    p.processBlock (h.buffer, h.midi);
    ASSERT_EQ (p.midiFifo.getNumReady(), 511);
    p.timerCallback();
    EXPECT_EQ (p.midiFifo.getNumReady(), 0);
}
} // namespace
