#pragma once

#include <vector>

namespace Cloudseed
{
class ReadDelays;

/**
    One Schroeder all-pass stage whose delay swings by `amount` samples on a sine of `rate` cycles per
    sample, recomputed every eight samples and read with linear interpolation (or at the nearest whole sample
    with interpolation off). The ring holds 19200 samples unless its owner, knowing the delays it will ask
    for, gives another length.

    Only as much of the ring goes round as the delay and swing reach (see `Fit`): the samples written then
    land in lines the reads brought into the cache a moment before, not in ones long evicted.
*/
class ModulatedAllpass
{
public:
    static constexpr int minBufferSize = 19200;
    static constexpr int updateInterval = 8;
    static constexpr int shortestBuffer = 8;

    /** `swingRoom` is the swing in samples the owner may set at most: the ring goes round at the delay plus
        that, so a change of swing alone never changes how far it goes round. */
    explicit ModulatedAllpass (int bufferSize = minBufferSize, int swingRoom = 0);

    /** The modulated path, `in` to `out` (the two may be the same array). */
    void ProcessWithMod (const float* in, float* out, int count) noexcept;
    /** The fixed path: the whole-sample `delay`, no modulation or interpolation. */
    void ProcessFixed (const float* in, float* out, int count) noexcept;
    /**
        Moves the modulation on by `count` samples as processing silence would. The ring stays as it is: what
        it holds after the silence is what it held before, a tail below hearing, read from where it was left.
    */
    void Skip (int count) noexcept;
    /** How far back this stage reads at most, in samples. */
    int Reach() const noexcept;
    /**
        Makes the stretch of the ring that goes round as long as `delay` and the larger of `amount` and the
        swing room need (the whole ring with no delay, which reads the oldest sample), laid out again as
        `RefitRing` says. Processing calls it first.
    */
    void Fit() noexcept
    {
        // Reads placed since at the same delay and swing reach no further: only a change needs a look.
        if (delay != fittedDelay || amount != fittedAmount || heldByRead)
            Refit();
    }
    /** Zeroes the stored samples; keeps the positions and the modulation phase. A ring not run since it was
        last cleared is left as it is. */
    void ClearBuffers() noexcept;
    /** Asks the cache for what the next `count` samples will read and write, so that a stage run before
        this one hides the wait. */
    void Prefetch (int count) const noexcept;

    /** Whether the next sample starts an update of the read delays. */
    bool StartsUpdate() const noexcept { return samplesSinceUpdate >= updateInterval; }
    /** How far the phase moves each update, in cycles. */
    float PhaseStep() const noexcept { return rate * (float) updateInterval; }
    /** The swing updates use: `amount`, cut to delay - 1 once it reaches the delay. */
    float Swing() noexcept;
    /** The longest delay a read may take, so that the one behind it stays inside the ring. */
    float Longest() const noexcept { return (float) (size - 2); }
    /**
        `used` stages in series, `in` to `out` (the two may be the same array), each on the modulated path with
        read delays its owner placed (`placed[s]` for stage s, at its `PhaseStep`, `Swing`, `delay`, 1 and
        `Longest`, with its `phase` moved on): `count` samples, a whole number of updates, the first starting
        one (see `StartsUpdate`), and at most `ReadDelays::most` updates. Each stage's rings are fetched while
        the one before it runs.
    */
    static void ProcessPlacedChain (ModulatedAllpass* stages, const ReadDelays* placed, int used, const float* in,
                                    float* out, int count) noexcept;

    const std::vector<float>& Samples() const noexcept { return buffer; }

    /** The delay in whole samples. */
    void SetDelay (int samples) noexcept { delay = samples; }
    int Delay() const noexcept { return delay; }
    void SetFeedback (float gain) noexcept { feedback = gain; }
    /** Swing in samples; one that reaches the delay is cut to delay - 1 at the next update, and kept so. */
    void SetAmount (float samples) noexcept { amount = samples; }
    float Amount() const noexcept { return amount; }
    /** The modulation's rate, in cycles a sample. */
    void SetRate (float cyclesPerSample) noexcept { rate = cyclesPerSample; }
    /** Where the modulation stands, in cycles; the owner draws the start from its seeds, and moves it on when it
        places the reads itself (`ProcessPlacedChain`). */
    void SetPhase (float cycles) noexcept { phase = cycles; }
    float Phase() const noexcept { return phase; }
    /** Whether reads between samples are interpolated. */
    void SetInterpolation (bool enabled) noexcept { interpolationEnabled = enabled; }
    /** Whether the stage modulates (the modulated path) or reads its whole-sample delay (the fixed path). */
    void SetModulation (bool enabled) noexcept { modulationEnabled = enabled; }
    bool IsModulated() const noexcept { return modulationEnabled; }

private:
    int delay = 100;
    float feedback = 0.5f;
    float amount = 0.0f;
    float rate = 0.0f;
    float phase = 0.0f;
    bool interpolationEnabled = true;
    bool modulationEnabled = true;

    template <bool interpolated>
    void ProcessModulated (const float* in, float* out, int count) noexcept;
    // One stage of `ProcessPlacedChain`.
    void ProcessPlaced (const ReadDelays& placed, const float* in, float* out, int count) noexcept;
    // Runs `updates` placed updates from sample `i` (moved on) of `count`.
    template <bool interpolated>
    void RunPlaced (const ReadDelays& placed, int updates, const float* in, float* out, int& i, int count) noexcept;
    // Samples [from, to) with the reads `back` samples behind the write (and one more when interpolated).
    template <bool interpolated>
    void Run (const float* in, float* out, int from, int to, int back) noexcept;

    // `Fit` after a change.
    void Refit() noexcept;

    std::vector<float> buffer;
    int size;
    int swingRoom;
    int modulus;
    // What the last `Refit` saw, and whether a read placed before still reached further than they do.
    int fittedDelay = -1;
    float fittedAmount = -1.0f;
    bool heldByRead = false;
    int writeIndex;
    int delayA = 0;
    float gainA = 1.0f, gainB = 0.0f;
    // The first modulated sample places the read delays.
    int samplesSinceUpdate = updateInterval;
    bool dirty = false;
};
} // namespace Cloudseed
