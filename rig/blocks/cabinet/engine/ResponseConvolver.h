#pragma once

#include "nam/partitioned_convolution.h"
#include "nam/stop_question.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace rig
{
/**
    The convolution half of the impulse-response cabinet, no block of its own (the "ir" block, `CabIrBlock`, plays
    through it): keeps the response at its file's rate and plays it through the engine's zero-latency partitioned
    convolution at the host rate, converting it whenever either rate changes. The response played has its silent
    ends trimmed and its louder channel scaled to an energy of 0.125 at the file's own rate, so files of any loudness
    sit at one level, at every host rate.

    Threads: `prepare` and `reset` run on the message thread while nothing is processed, `replaceSource` and
    `installForRate` on loader threads, `process` on the audio thread. The response lock, which never leaves the
    class, serialises every conversion with every source swap; neither the audio thread nor `prepare` waits on it, as
    a conversion of a long response takes seconds. After a prepare at another rate the response that played goes on
    playing until a loader thread's `installForRate` hands over the one converted for the new rate. A convolution is
    built, with all its memory, where the response is installed, and reaches the audio thread through a one-slot
    hand-over that the audio thread only try-locks. The audio thread frees nothing: the convolution a new one
    replaces plays on through the crossfade, then waits until the next swap puts it back in the hand-over, where the
    next install or the destructor frees it.

    Where the cabinet was first designed on JUCE's convolution, it plays through the engine's instead: JUCE's builds
    its engines on a loader thread of its own, one per cabinet, beyond the reach of the rig's load threads, so a left
    preset could not stop that work and a quit could not bound it; the engine's convolution is built where the load
    thread converts the response, allocates nothing once built, is zero-latency as JUCE's is, and is the one the
    linear captures already run, so one convolution is tested and measured for both. The hand-over and the
    crossfade below stand in for the ones JUCE's convolution would have brought.

    A response that replaces another while audio runs fades in over 50 ms while the old one fades out, both
    fed the same input: switching abruptly would start the new convolution from silent history, a click and
    a gap in the wet sound. 50 ms is long enough that the step between two cabinets is heard as a change of
    tone and not a click, and short enough that the two are never heard as one smeared cabinet or as a delay
    after the selection; the new convolution's history fills as it fades in, so by the time it dominates it
    holds the body of a typical cabinet response (the first 20 ms or so). The gains follow a raised cosine
    and sum to one, since two cabinets playing one input are mostly in phase: equal power would swell the
    level mid-fade. A response installed by `prepare`, or arriving while nothing plays yet, has nothing to fade
    from and starts at once; one that arrives during a fade waits for the fade to end.
*/
class ResponseConvolver
{
public:
    /** Band-limited conversion of a mono or stereo response from `sourceRate` to `hostRate`
        (Kaiser-windowed sinc, 32 zero crossings a side). Rates within 0.5 Hz, or not positive, copy. Asks
        `stop` between pieces of the work, and gives an empty buffer when it says stop. */
    static juce::AudioBuffer<float> convertRate (const juce::AudioBuffer<float>& source, double sourceRate,
                                                 double hostRate, const nam::StopQuestion& stop = nam::StopQuestion::never());

    /** Sets the host rate and sizes the fade for it; a response handed over and not yet taken plays from the next
        call without a fade. Converts nothing: `installForRate` does, on a loader thread. The convolution takes
        calls of any size. */
    void prepare (double sampleRate, int maxBlockSize);
    /** Forgets the input and ends a fade in progress. */
    void reset();

    /** Takes a two-channel response at `sourceRate` as the new source, installs it for the host rate and calls
        `alongside`, as one step that no other load's overlaps: of loads that overlap, the one that commits last is
        both the response that plays and what `alongside` records with it (the block's saved path). When
        `stop` says stop during the conversion, keeps the source there was, calls nothing and returns false.
        Loader threads. */
    bool replaceSource (juce::AudioBuffer<float>&& response, double sourceRate, const nam::StopQuestion& stop = nam::StopQuestion::never(),
                        const std::function<void()>& alongside = {});

    /** Converts the source for `hostRate` and hands it to the audio thread, unless that rate is installed
        already, there is no source or `stop` said stop; true when a response was handed over. */
    bool installForRate (double hostRate, const nam::StopQuestion& stop = nam::StopQuestion::never());
    /** The rate `prepare` last set. Any thread. */
    double preparedRate() const noexcept { return hostRate.load(); }

    /** What the convolution plays at `hostRate` for a response at `sourceRate`: converted, silent ends trimmed,
        and as loud as the file scaled to an energy of 0.125 (louder channel) at its own rate, whatever the host
        rate; a silent response stays silent. Empty when `stop` said stop during the conversion. */
    static juce::AudioBuffer<float> responseToPlay (const juce::AudioBuffer<float>& source, double sourceRate,
                                                    double hostRate, const nam::StopQuestion& stop = nam::StopQuestion::never());

    /** Convolves the first `numSamples` samples of both channels in place; audio thread only. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    static constexpr double fadeSeconds = 0.05;

    /** Samples of a crossfade at the prepared rate. */
    int fadeLength() const noexcept { return (int) fadeIn.size(); }

private:
    /** Hands the convolution made for `rate` to the audio thread. Under the response lock. */
    void handOver (std::unique_ptr<nam::PartitionedConvolution> response, double rate);
    void takeHandOver() noexcept;
    void crossfade (float* const* channels, int numSamples) noexcept;

    std::unique_ptr<nam::PartitionedConvolution> convolution;
    bool prepared = false;

    // The convolution fading out, kept after its fade until the next swap hands it back to be freed; the
    // new one's gain for each sample of a fade; the fading convolution's output for one chunk of a call.
    std::unique_ptr<nam::PartitionedConvolution> fadingOut;
    std::vector<float> fadeIn;
    int fadePosition = 0;
    std::array<std::vector<float>, 2> fadeScratch;

    juce::CriticalSection lock;
    juce::AudioBuffer<float> source;
    double sourceRate = 0.0;
    double installedRate = 0.0;
    std::atomic<double> hostRate { 48000.0 };

    // The convolution waiting for the audio thread, and one the audio thread has finished with.
    juce::SpinLock handOverLock;
    std::unique_ptr<nam::PartitionedConvolution> waiting, retired;
};
} // namespace rig
