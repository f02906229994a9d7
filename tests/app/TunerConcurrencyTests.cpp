#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using testing_support::ProcessorHarness;

// The tuner screen's analysis and the processor's timer read what the audio thread leaves them while it
// runs with the test sound and incoming MIDI; ThreadSanitizer watches.
TEST (ProcessorAudioThread, TunerAndTimerReadWhileAudioRuns)
{
    ProcessorHarness h (128);
    h.emptyRig();
    auto& p = *h.processor;
    std::atomic<bool> running { true };
    std::atomic<int> buffers { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        for (int b = 0; running.load(); ++b)
        {
            for (int i = 0; i < 128; ++i)
            {
                const int sample = (b * 128 + i) % 48000; // whole cycles of 110 Hz in a second
                const float x = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * sample / 48000.0));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            for (int m = 0; m < 8; ++m)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, m, b % 128), m * 16);
            p.processBlock (buffer, midi);
            buffers.fetch_add (1);
        }
    });

    // Reads go on until the audio thread has filled the tuner's window many times over: on a loaded machine it
    // may not have run at all during the first few hundred reads. The test sound, which hides the string from
    // the tuner while it plays, starts only once the string has been read.
    int readings = 0;
    bool testSoundStarted = false;
    for (int i = 0; i < 300 || buffers.load() < 200 || (! testSoundStarted && buffers.load() < 20000); ++i)
    {
        readings += p.parts().tuner.analyse (440.0f).valid ? 1 : 0;
        for (int tick = 0; tick < 6; ++tick)
            p.timerCallback();
        if (i >= 150 && readings > 0 && ! testSoundStarted)
        {
            p.parts().road.requestTestSound();
            testSoundStarted = true;
        }
        p.parts().tuner.setOpen (i % 20 < 10);
    }
    running = false;
    audio.join();
    EXPECT_GT (readings, 0);
    EXPECT_GT (p.parts().meters.hold (tv::Meters::rawInputMeter), -100.0f);
}
} // namespace
