#pragma once

#include "app/BrevoxProcessor.h"
#include "tests/app/Pluck.h"
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace testing_support
{
/**
    Plays a processor as an audio device would: one buffer after another at real-time pace on a thread of its
    own, a plucked string every two seconds at the input. It counts what a player would hear go wrong (a sample
    that is not a number, a buffer handed back later than the device needed it) and every heap call made inside
    `processBlock`. A re-prepare stops the buffers as a host stops its device, then plays on at the new rate
    and size.
*/
class PacedAudioThread
{
public:
    static constexpr int largestBlock = 1024;

    struct Figures
    {
        long buffers = 0;
        long late = 0;
        long nonFiniteBuffers = 0;
        std::size_t heapCalls = 0;
    };

    PacedAudioThread (BrevoxProcessor& processorToPlay, double rate, int blockSize)
        : processor (processorToPlay), sampleRate (rate), block (blockSize)
    {
        processor.prepareToPlay (rate, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~PacedAudioThread()
    {
        running = false;
        thread.join();
    }

    PacedAudioThread (const PacedAudioThread&) = delete;
    PacedAudioThread& operator= (const PacedAudioThread&) = delete;

    /** Message thread: stops the buffers, prepares the processor for the new rate and size, and plays on. */
    void reprepare (double rate, int blockSize)
    {
        const std::lock_guard<std::mutex> device (deviceLock);
        processor.prepareToPlay (rate, blockSize);
        sampleRate = rate;
        block = blockSize;
        restartClock = true;
    }

    Figures figures() const
    {
        const std::lock_guard<std::mutex> device (deviceLock);
        return totals;
    }

private:
    using Clock = std::chrono::steady_clock;

    void run()
    {
        juce::AudioBuffer<float> buffer (2, largestBlock);
        juce::MidiBuffer midi;
        Clock::time_point epoch;
        long buffersSinceEpoch = 0;
        long sample = 0;
        while (running.load())
        {
            std::chrono::duration<double> period;
            {
                const std::lock_guard<std::mutex> device (deviceLock);
                if (restartClock)
                {
                    epoch = Clock::now();
                    buffersSinceEpoch = 0;
                    restartClock = false;
                }
                buffer.setSize (2, block, false, false, true);
                for (int i = 0; i < block; ++i, ++sample)
                {
                    const auto input = pluck ((int) (sample % (2 * (long) renderRate)));
                    buffer.setSample (0, i, input);
                    buffer.setSample (1, i, input);
                }
                midi.clear();
                {
                    ScopedAllocationCounter counter;
                    processor.processBlock (buffer, midi);
                    totals.heapCalls += counter.count();
                }
                totals.nonFiniteBuffers += allFinite (buffer) ? 0 : 1;
                ++totals.buffers;
                period = std::chrono::duration<double> (block / sampleRate);
            }

            const auto due = epoch + std::chrono::duration_cast<Clock::duration> (period * (double) ++buffersSinceEpoch);
            if (Clock::now() > due + period)
            {
                // A device would have played a gap here; count it and keep pace from now rather than rush.
                ++totals.late;
                epoch = Clock::now();
                buffersSinceEpoch = 0;
            }
            else
            {
                std::this_thread::sleep_until (due);
            }
        }
    }

    static bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
        return true;
    }

    BrevoxProcessor& processor;
    mutable std::mutex deviceLock;
    double sampleRate;
    int block;
    bool restartClock = true;
    Figures totals;
    std::atomic<bool> running { true };
    std::thread thread;
};
} // namespace testing_support
