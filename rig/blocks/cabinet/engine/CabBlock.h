#pragma once

#include "nam/partitioned_convolution.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace rig
{
/**
    The convolution half of an impulse-response cabinet: keeps the response at its file's rate and plays
    it through the engine's zero-latency partitioned convolution at the host rate, converting it whenever
    either rate changes. The response played has its silent ends trimmed and its louder channel scaled to an
    energy of 0.125, so files of any loudness sit at one level.

    Threads: `prepare` and `reset` run on the message thread while nothing is processed, `replaceSource`
    on loader threads, `process` on the audio thread. The response lock serialises every conversion with
    every source swap; the audio thread never waits on it. A convolution is built, with all its memory,
    where the response is installed, and reaches the audio thread through a one-slot hand-over that the
    audio thread only try-locks; the one it replaces waits in the hand-over until the next install or the
    destructor frees it, so the audio thread never frees memory.
*/
class CabBlock
{
public:
    /** Band-limited conversion of a mono or stereo response from `sourceRate` to `hostRate`
        (Kaiser-windowed sinc, 32 zero crossings a side). Rates within 0.5 Hz, or not positive, copy. */
    static juce::AudioBuffer<float> convertRate (const juce::AudioBuffer<float>& source, double sourceRate,
                                                 double hostRate);

    /** Installs the response for this rate; the convolution then takes calls of any size. */
    void prepare (double sampleRate, int maxBlockSize);
    void reset();

    /** Takes a two-channel response at `sourceRate` as the new source and installs it for the host rate. */
    void replaceSource (juce::AudioBuffer<float>&& response, double sourceRate);

    /** Converts the source for `hostRate` and hands it to the audio thread, unless that rate is installed
        already or there is no source; true when a response was handed over. */
    bool installForRate (double hostRate);

    /** What the convolution plays for a host-rate response: silent ends trimmed, louder channel at an energy
        of 0.125; a silent response stays silent. */
    static juce::AudioBuffer<float> trimAndNormalise (const juce::AudioBuffer<float>& response);

    /** Convolves the first `numSamples` samples of both channels in place; audio thread only. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Held by a load around its source swap and whatever must agree with it (the stored file path). */
    juce::CriticalSection& responseLock() noexcept { return lock; }

private:
    std::unique_ptr<nam::PartitionedConvolution> convolution;
    bool prepared = false;

    juce::CriticalSection lock;
    juce::AudioBuffer<float> source;
    double sourceRate = 0.0;
    double installedRate = 0.0;
    double hostRate = 48000.0;

    // The convolution waiting for the audio thread, and the one it last replaced.
    juce::SpinLock handOverLock;
    std::unique_ptr<nam::PartitionedConvolution> handOver, retired;
};
} // namespace rig
