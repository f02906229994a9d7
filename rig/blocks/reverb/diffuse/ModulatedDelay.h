#pragma once

#include <vector>

namespace Cloudseed
{
class ReadDelays;

/**
    A delay line whose length swings around `delay` by `amount` samples on a sine of `rate` cycles per
    sample, read with linear interpolation. The read positions are recomputed every eight samples, so a new
    delay is heard at most eight samples later. The channel's pre-delay and every late line use one.

    As in `ModulatedAllpass`, only as much of the ring goes round as the delay and swing reach (see `Fit`).
*/
class ModulatedDelay
{
public:
    static constexpr int bufferSize = 192000;
    static constexpr int updateInterval = 8;
    static constexpr int shortestRing = 16;

    /** A ring of `ringSize` samples: the longest delay plus swing an owner asks for, plus two. `swingRoom` is
        the swing the owner may set at most, so that a change of swing alone never changes how far it goes round. */
    explicit ModulatedDelay (int ringSize = bufferSize, int swingRoom = 0);

    /** Delays `count` samples in place. */
    void Process (float* samples, int count) noexcept;
    /**
        Moves the modulation on by `count` samples as processing silence would. The ring stays as it is: what
        it holds after the silence is what it held before, a tail below hearing, read from where it was left.
    */
    void Skip (int count) noexcept;
    /** How far back this delay reads at most, in samples. */
    int Reach() const noexcept;
    /** As `ModulatedAllpass::Fit`, counting the read placed last while its update runs. */
    void Fit() noexcept;
    /** Zeroes the stored samples; keeps the positions and the modulation phase. A ring not run since it was
        last cleared is left as it is. */
    void ClearBuffers() noexcept;

    /** The delay in whole samples. */
    void SetDelay (int samples) noexcept { delay = samples; }
    int Delay() const noexcept { return delay; }
    /** Swing in samples. */
    void SetAmount (float samples) noexcept { amount = samples; }
    /** The modulation's rate, in cycles a sample. */
    void SetRate (float cyclesPerSample) noexcept { rate = cyclesPerSample; }
    /** Where the modulation starts, in cycles; the owner draws it from its seeds. */
    void SetPhase (float cycles) noexcept { phase = cycles; }

private:
    int delay = 100;
    float amount = 0.0f;
    float rate = 0.0f;
    float phase = 0.0f;

    // `Process` with no delay and no swing: the samples go into the ring and stay as they are.
    void Pass (const float* samples, int count) noexcept;
    // Samples [from, to) at the placed read positions.
    void Run (float* samples, int from, int to) noexcept;
    // Reads from here on at placed update `update`'s delay and gains.
    void ReadFrom (const ReadDelays& placed, int update) noexcept;
    // The read positions `readDelay` behind the write.
    void PlaceReads() noexcept;

    std::vector<float> buffer;
    int size;
    int swingRoom;
    int modulus;
    int writeIndex = 0;
    int readDelay = 0, readA = 0, readB = 0;
    float gainA = 1.0f, gainB = 0.0f;
    // The first sample places the read positions.
    int samplesSinceUpdate = updateInterval;
    bool dirty = false;
};
} // namespace Cloudseed
