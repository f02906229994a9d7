#pragma once

#include <atomic>
#include <cstdint>

namespace tv
{
/**
    The processor's time base: the samples handed to it since it was built, and the rate it was prepared at.
    The audio thread advances it once per buffer; queued MIDI, tempo taps and the beat lamps are timed on it.
*/
class SampleClock
{
public:
    /** Audio thread: counts a buffer of `numSamples`; returns the count before it. Allocates nothing. */
    std::int64_t advance (int numSamples) noexcept { return samplesProcessed.fetch_add (numSamples); }
    /** The samples counted so far. Any thread. */
    std::int64_t samples() const noexcept { return samplesProcessed.load(); }

    /** Called while preparing, before the audio thread runs. */
    void prepare (double newSampleRate) noexcept { sampleRate = newSampleRate; }
    double rate() const noexcept { return sampleRate; }

private:
    std::atomic<std::int64_t> samplesProcessed { 0 };
    double sampleRate = 48000.0;
};
} // namespace tv
