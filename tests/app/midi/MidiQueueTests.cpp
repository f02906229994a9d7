/*
 * Checks the path of MIDI from the audio side to the message side. captureMidi filters a buffer,
 * stamps each message with its time in the stream and queues it; takeQueuedMidi hands the waiting
 * messages on in order and frees their places. The first test works on a bare MidiQueue, the
 * second goes through processBlock and the processor's timer. Both fill the queue to its limit of
 * 511 messages.
 */
#include "app/midi/MidiQueue.h"
#include "tests/app/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using testing_support::ProcessorHarness;

/** Takes whatever waits in the control's queue, unhandled; how many there were. */
size_t takenFrom (tv::MidiControl& control)
{
    // Taking the messages empties the queue, so a second call returns 0 unless more have arrived.
    size_t taken = 0;
    control.takeQueuedMidi ([&taken] (const juce::MidiMessage&, double) { ++taken; });
    return taken;
}

struct Taken
{
    juce::MidiMessage message;
    double time;
};

// Collects the messages instead of acting on them, each with its time in seconds since the clock
// stood at 0.
std::vector<Taken> takeAll (tv::MidiQueue& queue)
{
    std::vector<Taken> taken;
    queue.takeQueuedMidi ([&taken] (const juce::MidiMessage& m, double time) { taken.push_back ({ m, time }); });
    return taken;
}

TEST (MidiQueue, DropsClockAndSensingAndTheRestOfABufferThatOverflows)
{
    constexpr double rate = 48000.0;
    constexpr int block = 128;
    tv::MidiQueue queue;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage (0xF8), 0);
    midi.addEvent (juce::MidiMessage (0xFE), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 5);
    const juce::uint8 sysex[] = { 0xF0, 0x7E, 0x01, 0xF7 };
    midi.addEvent (sysex, 4, 6);
    midi.addEvent (juce::MidiMessage::programChange (2, 3), 10);
    // Of the five events only the controller and the program change get through; the four-byte
    // system exclusive message is dropped along with clock and sensing. With the buffer starting
    // at sample 0, the offsets 5 and 10 alone give the times.
    queue.captureMidi (midi, 0, rate); // first buffer: the counter stood at 0
    EXPECT_TRUE (midi.isEmpty());

    const auto first = takeAll (queue);
    ASSERT_EQ (first.size(), 2u);
    EXPECT_EQ (first[0].message.getRawDataSize(), 3);
    EXPECT_EQ (first[0].message.getRawData()[0], 0xB0);
    EXPECT_EQ (first[0].message.getRawData()[2], 100);
    EXPECT_DOUBLE_EQ (first[0].time, 5.0 / rate);
    EXPECT_EQ (first[1].message.getRawDataSize(), 2);
    EXPECT_DOUBLE_EQ (first[1].time, 10.0 / rate);

    // 600 messages are more than the queue can hold. The first 511 are kept and the other 89 are
    // lost, not put off until the next buffer.
    for (int i = 0; i < 600; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 64), i % block);
    queue.captureMidi (midi, block, rate);

    // The message thread takes them; the next buffer finds room for three of its five.
    EXPECT_EQ (takeAll (queue).size(), 511u);
    // 508 waiting messages leave three places, so notes 1 to 3 still fit. Note 3 sits at offset 2
    // of the buffer that starts at sample 256, which gives a time of 258 / 48000 s.
    for (int i = 0; i < 508; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 100, (juce::uint8) 64), 0);
    queue.captureMidi (midi, block, rate);
    for (int note = 1; note <= 5; ++note)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 1), note - 1);
    queue.captureMidi (midi, 2 * block, rate);
    const auto full = takeAll (queue);
    ASSERT_EQ (full.size(), 511u);
    EXPECT_EQ (full.back().message.getNoteNumber(), 3); // notes 4 and 5 were dropped with the full queue
    EXPECT_DOUBLE_EQ (full.back().time, (2.0 * block + 2.0) / rate);
    EXPECT_TRUE (takeAll (queue).empty()) << "taken messages are freed";
}

TEST (MidiQueue, ABufferOfMessagesIsHandedOverThroughTheProcessorInOneTickInOrder)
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
    // These 300 messages are queued and drained again, so the next write starts at position 300.
    // In a ring of 512 the following 511 entries fill 300 to 511 and go on from 0 to 298.
    p.processBlock (h.buffer, h.midi);
    p.parts().midiControl.drainMidi();
    ASSERT_EQ (takenFrom (p.parts().midiControl), 0u);

    // Channel, number and value together identify each message, so a swapped or repeated one
    // shows. Message 510, for example, is channel 15, controller 126, value 3.
    for (int i = 0; i < 511; ++i)
        h.midi.addEvent (juce::MidiMessage::controllerEvent (1 + i % 16, i % 128, i / 128), i);
    p.processBlock (h.buffer, h.midi);
    p.parts().midiControl.takeQueuedMidi (collect);
    ASSERT_EQ (taken.size(), 511u);
    for (int i = 0; i < 511; ++i)
    {
        const auto& m = taken[(size_t) i].message;
        ASSERT_TRUE (m.isController());
        EXPECT_EQ (m.getChannel(), 1 + i % 16);
        EXPECT_EQ (m.getControllerNumber(), i % 128);
        EXPECT_EQ (m.getControllerValue(), i / 128);
        // The second block starts at sample 512, after one full block of the harness.
        EXPECT_DOUBLE_EQ (taken[(size_t) i].time, (512.0 + i) / 48000.0);
        EXPECT_DOUBLE_EQ (m.getTimeStamp(), taken[(size_t) i].time);
    }
    EXPECT_EQ (takenFrom (p.parts().midiControl), 0u);

    // The timer's tick handles a full queue at once.
    for (int i = 0; i < 511; ++i)
        h.midi.addEvent (juce::MidiMessage::programChange (1, i % 128), i);
    p.processBlock (h.buffer, h.midi);
    p.timerCallback();
    EXPECT_EQ (takenFrom (p.parts().midiControl), 0u);
    const auto last = p.parts().midiControl.lastReceived();
    ASSERT_TRUE (last.has_value());
    // The last message sent is the last one handled: i = 510 gives program 126.
    EXPECT_EQ (*last, (tv::ReceivedMidi { services::programChangeKind, 510 % 128, 0, 1 }));
}
} // namespace
