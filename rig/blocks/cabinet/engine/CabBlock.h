#pragma once

#include <juce_dsp/juce_dsp.h>

namespace rig
{
/**
    The convolution half of an impulse-response cabinet: keeps the response at its file's rate and plays
    it through `juce::dsp::Convolution` at the host rate, converting it whenever either rate changes.

    Threads: `prepare` and `reset` run on the message thread while nothing is processed, `replaceSource`
    on loader threads, `process` on the audio thread. The response lock serialises every conversion with
    every source swap; the audio thread never waits on it. A converted response reaches the audio thread
    through a one-slot hand-over that the audio thread only try-locks, and the audio thread alone feeds
    the convolution's queue, because that queue takes one producer only.
*/
class CabBlock
{
public:
    /** Band-limited conversion of a mono or stereo response from `sourceRate` to `hostRate`
        (Kaiser-windowed sinc, 32 zero crossings a side). Rates within 0.5 Hz, or not positive, copy. */
    static juce::AudioBuffer<float> convertRate (const juce::AudioBuffer<float>& source, double sourceRate,
                                                 double hostRate);

    /** Prepares the convolution for two channels and installs the response for this rate. */
    void prepare (double sampleRate, int maxBlockSize);
    void reset();

    /** Takes a two-channel response at `sourceRate` as the new source and installs it for the host rate. */
    void replaceSource (juce::AudioBuffer<float>&& response, double sourceRate);

    /** Converts the source for `hostRate` and hands it to the audio thread, unless that rate is installed
        already or there is no source; true when a response was handed over. */
    bool installForRate (double hostRate);

    /** Convolves the first `numSamples` samples of both channels in place; audio thread only. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Held by a load around its source swap and whatever must agree with it (the stored file path). */
    juce::CriticalSection& responseLock() noexcept { return lock; }

private:
    juce::dsp::Convolution convolution;
    bool prepared = false;

    juce::CriticalSection lock;
    juce::AudioBuffer<float> source;
    double sourceRate = 0.0;
    double installedRate = 0.0;
    double hostRate = 48000.0;

    // The converted response waiting for the audio thread to queue it on the convolution.
    juce::SpinLock handOverLock;
    juce::AudioBuffer<float> handOver;
    double handOverRate = 0.0;
    bool handOverPending = false;
};
} // namespace rig
