#pragma once

#include "rig/dsp/resampler/LanczosResampler.h"
#include "rig/dsp/resampler/WDL_HeapBuf.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>

namespace dsp
{
/** Times a resampler yielded fewer samples than asked, with the sizes of the latest such block. */
struct Shortfalls
{
    std::uint32_t count = 0;
    int produced = 0;
    int expected = 0;
};

/**
    Carries short yields from the audio thread, which may not print, to a thread that may. `add` only
    touches atomics; `report` writes one line for everything counted since the last report, and at most one
    line per interval however often it is called.
*/
class ShortfallLog
{
public:
    /** Audio thread: lock-free. */
    void add (const Shortfalls& shortfalls) noexcept;
    /** One thread other than the audio thread, always the same: writes and returns true when something is pending
        and the interval since the last line has passed. */
    bool report (std::ostream& stream, std::uint32_t nowMs, std::uint32_t minIntervalMs = 1000);

private:
    std::atomic<std::uint32_t> pending { 0 };
    std::atomic<int> lastProduced { 0 }, lastExpected { 0 };
    std::uint32_t lastReportMs = 0;
    bool reportedBefore = false;
};

/**
    Runs an inner process at its own fixed rate inside a stream at another (outer) rate: blocks are
    resampled to the inner rate, handed to the inner function and resampled back, and every call returns
    exactly as many samples as it was given.

    Single-threaded: Reset off the audio thread, then ProcessBlock on the audio thread only. ProcessBlock
    never allocates, locks or logs; a short yield (not expected, the pre-population covers the kernel's
    look-ahead) is padded and counted, and the owner reports the count from another thread.
*/
template <typename T = float, int NCHANS = 1, int A = 12>
class ResamplingContainer
{
public:
    using InnerProcess = std::function<void (T**, T**, int)>;

    explicit ResamplingContainer (double innerSampleRate);
    ~ResamplingContainer();

    /** Sizes everything for this outer rate and block; the same values again only silence the held audio.
        Throws std::runtime_error when the resamplers cannot be primed, std::invalid_argument for a rate below 1 Hz. */
    void Reset (double outerSampleRate, int maxOuterBlock);

    /** Runs `count` samples through `inner` at the inner rate; more than the maximum outer block run in pieces of it. */
    void ProcessBlock (T** inputs, T** outputs, int count, const InnerProcess& inner);

    /** Short yields since the last call, with the sizes of the latest one; resets the count. */
    Shortfalls TakeShortfalls() noexcept;

    /** The delay the container adds, in outer samples, from its design: the silence `Reset` primes the first
        resampler with, so that the first block is answered in full, and one input sample of each resampler, whose
        kernel is centred one sample behind the position it reads at (one outer sample, then one inner sample).
        0 before the first `Reset`. */
    double LatencySamples() const noexcept { return outerToInner != nullptr ? primedOuter + 1.0 + ratio : 0.0; }

    double InnerSampleRate() const noexcept { return innerRate; }
    int MaxInnerBlock() const noexcept { return maxInnerBlock; }

    using Resampler = LanczosResampler<T, NCHANS, A>;

private:
    void ClearAll();
    /** One piece of at most the maximum outer block. */
    void ProcessPiece (T** inputs, T** outputs, int count, const InnerProcess& inner);

    WDL_HeapBuf outerInput { 4096 }, outerInputPointers { 4096 };
    WDL_HeapBuf innerInput { 4096 }, innerInputPointers { 4096 };
    WDL_HeapBuf innerOutput { 4096 }, innerOutputPointers { 4096 };
    double ratio = 1.0;
    double outerRate = 0.0;
    int maxOuterBlock = 0;
    int maxInnerBlock = 0;
    int innerBufferLength = 0;
    /** The outer samples of silence the first resampler was primed with. */
    int primedOuter = 0;
    const double innerRate;
    std::unique_ptr<Resampler> outerToInner, innerToOuter;
    Shortfalls shortfalls;
};
} // namespace dsp
